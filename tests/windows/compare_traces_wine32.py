#!/usr/bin/python3
"""The 32-bit leg: every trace script through the native bench and through the 32-bit
Windows bench under wine32, with the bench loading the shipped module; the same
standard output, byte for byte, and the same exit status (compare_traces.py's rules).

    compare_traces_wine32.py NATIVE_BENCH WINDOWS_BENCH TARNWICK_GAU WINE32 SCRIPT_DIR

TARNWICK_GAU is loaded where it lies (--module), never the copy the 32-bit bench's own
sub-build makes beside the bench. The build passes the windows-i686 sub-build's file,
which is configured as tools/build-gau configures its build (i686 toolchain, Release,
module only) and has the same bytes as the file tools/build-gau makes.

Where the kernel runs no 32-bit programs (checked with a tiny one), wine32's loader runs
under qemu-user's i386 emulator instead. Without wine32, or without both, the leg exits
77 (skipped) and says why.
"""
import pathlib
import re
import sys

import compare_traces
from tarnwick_tests.wine import status_in, wine32_session, windows_path


# Only the name UTC means the same to both benches: the Windows bench knows no other.
NAMED_ZONE = re.compile(rb"^[ \t]*zone[ \t]+(?!UTC[ \t]*(?:#|$))\S", re.MULTILINE)
LEFT_OUT = [("naming a zone other than UTC", NAMED_ZONE)]


def main(argv):
    if len(argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    native_bench, windows_bench, gau = (str(pathlib.Path(p).resolve()) for p in argv[1:4])
    wine32, script_dir = argv[4], argv[5]
    if not pathlib.Path(gau).is_file():
        print(f"no shipped module at {gau}")
        return 1
    return status_in(wine32_session(wine32), lambda command, wine_env: compare_traces.compare_all(
        native_bench, command + [windows_bench], ["--module", windows_path(gau)], script_dir, wine_env, LEFT_OUT))

if __name__ == "__main__":
    sys.exit(main(sys.argv))
