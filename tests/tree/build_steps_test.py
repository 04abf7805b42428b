#!/usr/bin/python3
"""A build with nothing to do runs no command: no CMake file of the tree asks for a step
that runs at every build. That is an ExternalProject built always (BUILD_ALWAYS; its
inputs go to cmake/build_inputs.cmake instead), a glob checked at every build
(CONFIGURE_DEPENDS; a folder as a configuration dependency catches files added or
removed), or a custom target with a COMMAND of its own (it runs each time it is built,
and so does every target that depends on it; a custom command with an OUTPUT runs when
its DEPENDS change).

    build_steps_test.py ROOT
"""
import re
import sys

from source_files import tree_files

ALWAYS = [
    (re.compile(r"\bBUILD_ALWAYS\s+(ON|TRUE|1|YES)\b", re.IGNORECASE), "an ExternalProject built always"),
    (re.compile(r"\bCONFIGURE_DEPENDS\b"), "a glob checked at every build"),
    (re.compile(r"\badd_custom_target\s*\([^)]*\bCOMMAND\b", re.DOTALL), "a custom target with a command"),
]


def faults(root, paths):
    found = []
    for path in paths:
        if not (path.endswith(".cmake") or path.endswith("CMakeLists.txt")):
            continue
        with open(f"{root}/{path}", encoding="utf-8") as f:
            text = f.read()
        # Comments say what is not done.
        code = re.sub(r"#[^\n]*", "", text)
        for pattern, what in ALWAYS:
            for match in pattern.finditer(code):
                line = code.count("\n", 0, match.start()) + 1
                found.append(f"{path}:{line}: {what}")
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = faults(argv[1], tree_files(argv[1]))
    for fault in found:
        print(fault)
    print(f"{len(found)} steps that run at every build")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
