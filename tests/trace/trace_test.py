#!/usr/bin/python3
"""Runs one bench script and compares its whole trace with the expected one.

    trace_test.py BENCH SCRIPT.tws              compare, print a unified diff on a mismatch
    trace_test.py BENCH SCRIPT.tws --write      rewrite the expectations from this run

A script opens with a comment line saying what it shows. Leading comment lines of the
script may hold directives:
    # bench: --services          more arguments for the bench
    # expect-exit: 2             the exit status (default 0); SCRIPT.stderr holds the
                                 expected standard error when it is not 0
The bench runs in the script's folder with the script's file name, so error messages
name the script the same way on every machine.
"""
import difflib
import pathlib
import shlex
import subprocess
import sys


def opens_with_comment(script):
    """Whether the first line, past a byte-order mark, is a comment and no directive."""
    with open(script, "rb") as f:
        first = f.readline().decode("utf-8", "replace").lstrip("\ufeff").strip()
    key, sep, _ = first[1:].partition(":")
    return first.startswith("#") and not (sep and key.strip() in ("bench", "expect-exit"))


def directives(script):
    found = {"bench": [], "expect-exit": 0}
    with open(script, "rb") as f:
        for raw in f:
            line = raw.decode("utf-8", "replace").lstrip("\ufeff").strip()
            if not line.startswith("#"):
                break
            key, sep, value = line[1:].partition(":")
            key = key.strip()
            if not sep or key not in found:
                continue
            if key == "bench":
                found["bench"] += shlex.split(value)
            else:
                found["expect-exit"] = int(value)
    return found


def compare(label, expected_path, actual):
    expected = expected_path.read_bytes() if expected_path.exists() else b""
    if expected == actual:
        return True
    diff = difflib.unified_diff(
        expected.decode("utf-8", "replace").splitlines(keepends=True),
        actual.decode("utf-8", "replace").splitlines(keepends=True),
        fromfile=f"{expected_path.name} (expected)",
        tofile=f"{label} (this run)",
    )
    sys.stdout.writelines(diff)
    print()
    return False


def main(argv):
    if len(argv) not in (3, 4) or (len(argv) == 4 and argv[3] != "--write"):
        print(__doc__, file=sys.stderr)
        return 2
    bench = pathlib.Path(argv[1]).resolve()
    script = pathlib.Path(argv[2]).resolve()
    write = len(argv) == 4
    settings = directives(script)
    command = [str(bench), "run", script.name] + settings["bench"]
    result = subprocess.run(command, cwd=script.parent, capture_output=True, timeout=120)

    trace_path = script.with_suffix(".trace")
    stderr_path = script.with_suffix(".stderr")
    expected_exit = settings["expect-exit"]
    if write:
        trace_path.write_bytes(result.stdout)
        if expected_exit != 0 or result.stderr:
            stderr_path.write_bytes(result.stderr)
        if result.returncode != expected_exit:
            print(f"{script.name}: exit status {result.returncode}, the script expects {expected_exit}")
            return 1
        return 0

    ok = True
    if not opens_with_comment(script):
        print(f"{script.name} opens with no comment line saying what it shows")
        ok = False
    if result.returncode != expected_exit:
        print(f"exit status {result.returncode}, expected {expected_exit}")
        ok = False
    ok = compare("stdout", trace_path, result.stdout) and ok
    if expected_exit != 0 or stderr_path.exists():
        ok = compare("stderr", stderr_path, result.stderr) and ok
    elif result.stderr:
        print("unexpected standard error:")
        print(result.stderr.decode("utf-8", "replace"))
        ok = False
    if not ok:
        print("ran:", " ".join(shlex.quote(part) for part in command), "in", script.parent)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
