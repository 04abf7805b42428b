#!/usr/bin/python3
"""Every C++ file of the tree is as the tree's .clang-format formats it.

    format_test.py CLANG_FORMAT SOURCE_ROOT
"""
import subprocess
import sys

from source_files import cpp_files


def main(clang_format, root):
    files = cpp_files(root)
    if not files:
        print(f"no C++ files found below {root}")
        return 1
    # clang-format names each file it would change, with the difference, on stderr.
    result = subprocess.run([clang_format, "--dry-run", "-Werror", *files], cwd=root,
                            capture_output=True, text=True)
    if result.returncode != 0:
        print(result.stderr, end="")
        print("not formatted as .clang-format says; run: clang-format -i FILE")
        return 1
    print(f"{len(files)} files formatted")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
