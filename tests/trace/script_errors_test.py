#!/usr/bin/python3
"""Every row of the script errors' table (tarnwick_tests/script_errors.py) through the bench: the exit status and the message the row
gives, and a trace that ends where the refused line begins. The refused line writes
nothing, not even its ">" line, and nothing after it runs: the trace is the one the
script's lines before it give alone.

    script_errors_test.py BENCH
"""
import pathlib
import subprocess
import sys
import tempfile

from tarnwick_tests.script_errors import ROWS, script_text


def run(bench, folder, name, text, arguments):
    (folder / name).write_bytes(text)
    return subprocess.run([bench, "run", name] + arguments, cwd=folder, capture_output=True, timeout=120)


def check(bench, folder, row):
    name, script, message, status, arguments = row
    script_name = f"error_{name}.tws"
    result = run(bench, folder, script_name, script_text(script, arguments), arguments)
    lines = script.split(b"\n")
    before = run(bench, folder, f"before_{name}.tws", b"\n".join(lines[:-1]) + b"\n", arguments)
    where = f"{script_name}:{len(lines) + (1 if arguments else 0)}: " if status == 2 else "tarnwick-bench: "
    expected_stderr = (where + message + "\n").encode()
    faults = []
    if result.returncode != status:
        faults.append(f"exit status {result.returncode}, expected {status}")
    if result.stderr != expected_stderr:
        faults.append(f"standard error {result.stderr!r}, expected {expected_stderr!r}")
    if before.returncode != 0:
        faults.append(f"the lines before the refused one fail alone: {before.stderr!r}")
    elif result.stdout != before.stdout:
        faults.append(f"trace {result.stdout[-300:]!r}, expected the trace of the lines before: "
                      f"{before.stdout[-300:]!r}")
    return faults


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    bench = str(pathlib.Path(argv[1]).resolve())
    failed = 0
    with tempfile.TemporaryDirectory(prefix="tarnwick-errors-") as folder:
        for row in ROWS:
            faults = check(bench, pathlib.Path(folder), row)
            for fault in faults:
                print(f"{row[0]}: {fault}")
            failed += 1 if faults else 0
    print(f"{len(ROWS) - failed} of {len(ROWS)} refusals as expected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
