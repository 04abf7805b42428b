#!/usr/bin/python3
"""The tree's Python habits: every Python script names Debian's interpreter,
/usr/bin/python3 (the one tools/install-deps installs the python3-* packages for, and
the one CMake runs the tests with), and no test reaches another folder through sys.path:
what tests share lives in tests/lib/tarnwick_tests, found through PYTHONPATH.

    python_test.py ROOT
"""
import re
import sys

from source_files import tree_files

SHEBANG = "#!/usr/bin/python3"
SYS_PATH_CHANGE = re.compile(r"\bsys\.path\.(insert|append|extend)\b|\bsys\.path\s*(\+=|=)")


def faults(root):
    found = []
    for path in tree_files(root):
        try:
            with open(f"{root}/{path}", encoding="utf-8") as f:
                text = f.read()
        except (UnicodeDecodeError, OSError):
            continue
        first = text.split("\n", 1)[0]
        if first.startswith("#!") and "python" in first and first != SHEBANG:
            found.append(f"{path}:1: '{first}', expected '{SHEBANG}'")
        if path.endswith(".py") and path.startswith("tests/"):
            for number, line in enumerate(text.splitlines(), 1):
                if SYS_PATH_CHANGE.search(line):
                    found.append(f"{path}:{number}: changes sys.path; share through tests/lib/tarnwick_tests")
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
