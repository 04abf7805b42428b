#!/usr/bin/python3
"""One vocabulary for the host's tokens: module/host_tokens.h names every token the module
uses, and the rest of the tree says them by those names.

- each host variable record of module/host_vars.cpp reads a token of the table and is
  named after it (`{.id = AIRSPEED}` is `airspeed_var`, or `airspeed_..._var`);
- the module names every token of the table (a row nothing reads is a stale row);
- the numbers that mean nothing else in the tree, those of DISTINCT, are spelt in no
  source file but the table: the rest says them by name. Scripts (*.tws) and the
  documents speak the host's numbers, as the host's own documents do.

    host_tokens_test.py ROOT
"""
import re
import sys

from source_files import tree_files
from tarnwick_tests.host_tables import TOKENS

TABLE = "module/host_tokens.h"
RECORDS = "module/host_vars.cpp"
MODULE_ROOMS = ("platform/", "module/", "launch/", "gauges/")
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp", ".py", ".js", ".cmake", "CMakeLists.txt")
DISTINCT = ("DISPLAY_UNITS", "AMBIENT_WIND_VEL", "ELEVATOR_DEFLECTION")
RECORD = re.compile(r"MODULE_VAR (\w+) = \{\.id = (\w+)\}")


def read(root, path):
    with open(f"{root}/{path}", encoding="utf-8") as f:
        return f.read()


def faults(root):
    found = []
    records = RECORD.findall(read(root, RECORDS))
    if not records:
        found.append(f"{RECORDS}: no records read")
    for name, token in records:
        if token not in TOKENS:
            found.append(f"{RECORDS}: {name} reads {token}, which is not a name of {TABLE}")
        elif not re.fullmatch(token.lower() + r"(_\w+)?_var", name):
            found.append(f"{RECORDS}: {name} reads {token}: name it {token.lower()}_var")
    files = tree_files(root)
    module_text = "".join(read(root, p) for p in files
                          if p.startswith(MODULE_ROOMS) and p.endswith(SOURCE_SUFFIXES) and p != TABLE)
    for token in TOKENS:
        if not re.search(rf"\b{token}\b", module_text):
            found.append(f"{TABLE}: the module never names {token}")
    numbers = re.compile(r"\b(" + "|".join(str(TOKENS[t]) for t in DISTINCT) + r")\b")
    for path in files:
        if path == TABLE or not path.endswith(SOURCE_SUFFIXES):
            continue
        for number, line in enumerate(read(root, path).splitlines(), 1):
            match = numbers.search(line)
            if match:
                found.append(f"{path}:{number}: token {match.group(1)} by its number; "
                             f"say it by its name of {TABLE}")
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = faults(argv[1])
    for fault in found:
        print(fault)
    print(f"{len(found)} faults")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
