#!/usr/bin/python3
"""The tree's scripts through their linters, each finding a fault:

    lint_test.py python ROOT       every Python script (NAME.py, or a python3 first line)
                                   through pyflakes: unused names, undefined names,
                                   shadowed imports
    lint_test.py shell ROOT        every shell script (a sh or bash first line) through
                                   ShellCheck
    lint_test.py javascript ROOT   the page's scripts (web/*.js) through TypeScript's
                                   checker (tsc --checkJs): undeclared fields and names,
                                   calls that do not match what they call

Without the linter (Debian packages pyflakes3, shellcheck, node-typescript; tools/install-deps
installs them) it says so and exits 77, reported as skipped.

The JavaScript checker knows only the types the DOM's declarations give: an element
found by its id is an HTMLElement to it, an event's target an EventTarget, so a read of
an input's `value` through them is no fault here, nor a page-wide name set on window, nor
the page's program (tarnwick-page.js), which the build makes. Every other finding is.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from source_files import tree_files

SKIPPED = 77


def first_line(root, path):
    try:
        with open(os.path.join(root, path), "rb") as f:
            return f.readline().decode("utf-8", "replace")
    except OSError:
        return ""


def python_scripts(root):
    return [p for p in tree_files(root)
            if p.endswith(".py") or re.match(r"#!.*\bpython3?\b", first_line(root, p))]


def shell_scripts(root):
    return [p for p in tree_files(root)
            if p.endswith(".sh") or re.match(r"#!.*\b(ba)?sh\b", first_line(root, p))]


def run(command, root):
    result = subprocess.run(command, cwd=root, capture_output=True, text=True)
    return result.returncode, (result.stdout + result.stderr).splitlines()


def lint_python(root):
    tool = shutil.which("pyflakes3") or shutil.which("pyflakes")
    if not tool:
        return None, "no pyflakes (package pyflakes3)"
    status, lines = run([tool] + python_scripts(root), root)
    return [line for line in lines if line.strip()] if status else [], None


def lint_shell(root):
    tool = shutil.which("shellcheck")
    if not tool:
        return None, "no shellcheck (package shellcheck)"
    status, lines = run([tool, "--format=gcc"] + shell_scripts(root), root)
    return [line for line in lines if line.strip()] if status else [], None


# What the DOM's declarations cannot know (see above): (code, pattern of the message).
DOM_UNKNOWNS = [
    ("TS2339", re.compile(r"on type '(HTMLElement|EventTarget|Element|Window & typeof globalThis)'")),
    ("TS2551", re.compile(r"on type '(HTMLElement|EventTarget|Element|Window & typeof globalThis)'")),
    ("TS2307", re.compile(r"Cannot find module '\./tarnwick-page\.js'")),
]
DIAGNOSTIC = re.compile(r"^(?P<where>\S+\(\d+,\d+\)): error (?P<code>TS\d+): (?P<message>.*)$")


def lint_javascript(root):
    tool = shutil.which("tsc")
    if not tool:
        return None, "no tsc (package node-typescript)"
    scripts = sorted(p for p in tree_files(root) if p.startswith("web/") and p.endswith(".js"))
    # The worker runs in a worker's scope, the others in a window's: one program each.
    programs = [("dom", [p for p in scripts if not p.endswith("_worker.js")]),
                ("webworker", [p for p in scripts if p.endswith("_worker.js")])]
    found = []
    with tempfile.TemporaryDirectory() as scratch:
        for lib, files in programs:
            if not files:
                continue
            _, lines = run([tool, "--noEmit", "--allowJs", "--checkJs", "--target", "es2022", "--module", "es2022",
                            "--moduleResolution", "node", "--lib", f"es2022,{lib}", "--noUnusedLocals",
                            "--outDir", scratch] + files, root)
            keep = True
            for line in lines:
                match = DIAGNOSTIC.match(line)
                if match:
                    keep = not any(code == match["code"] and pattern.search(match["message"])
                                   for code, pattern in DOM_UNKNOWNS)
                # A diagnostic's further lines are indented and go with it.
                elif not line.startswith(" "):
                    keep = True
                if keep and line.strip():
                    found.append(line)
    return found, None


LINTERS = {"python": lint_python, "shell": lint_shell, "javascript": lint_javascript}


def main(argv):
    if len(argv) != 3 or argv[1] not in LINTERS:
        print(__doc__, file=sys.stderr)
        return 2
    found, missing = LINTERS[argv[1]](argv[2])
    if missing:
        print(f"skipped: {missing}")
        return SKIPPED
    for line in found:
        print(line)
    print(f"{argv[1]}: {len(found)} lines of findings")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
