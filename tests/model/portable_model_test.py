#!/usr/bin/python3
"""The flight model calls none of the C library's transcendental functions, whose last
digits differ between platforms (the 32-bit Windows build's cable length did): only
operations IEEE rounds the same everywhere, and its own functions built from them.

    portable_model_test.py NM BENCH_LIBRARY.a
"""
import re
import subprocess
import sys

# What a C library computes its own way; sqrt, floor, fabs and the like are exact.
TRANSCENDENTAL = re.compile(
    r"^_*(sin|cos|tan|sincos|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|exp|exp2|expm1|"
    r"log|log2|log10|log1p|pow|cbrt|hypot|erf|erfc|tgamma|lgamma|fma)[fl]?(_finite|_fma\w*)?$")
MODEL_OBJECTS = ("flight_model.cpp.o",)


def main(nm, library):
    listing = subprocess.run([nm, "-A", "--undefined-only", library], check=True, capture_output=True,
                             text=True).stdout
    seen, calls = set(), []
    for line in listing.splitlines():
        location, _, symbol = line.rpartition(" ")
        member = location.split(":")[-2] if location.count(":") >= 2 else ""
        if member in MODEL_OBJECTS:
            seen.add(member)
            if TRANSCENDENTAL.match(symbol):
                calls.append(f"{member} calls {symbol}")
    missing = [name for name in MODEL_OBJECTS if name not in seen]
    for problem in calls + [f"{name} is not in {library}" for name in missing]:
        print(problem)
    return 1 if calls or missing else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
