#!/usr/bin/python3
"""Every trace script through the native bench and through the Windows bench under wine:
the same standard output, byte for byte, and the same exit status.

    compare_traces.py NATIVE_BENCH WINDOWS_BENCH WINE SCRIPT_DIR

The rows of the script errors' table (tarnwick_tests/script_errors.py) run too, each
written out as a script of its own.
Scripts that use `zone` are left out: the Windows bench knows no IANA zone names. Each
script runs in its folder with its file name and its "# bench:" arguments, as the trace
tests run it. One wine prefix serves the whole run and is removed afterwards.
compare_traces_wine32.py runs the 32-bit leg through the same functions.
"""
import concurrent.futures
import os
import pathlib
import re
import sys
import tempfile

from tarnwick_tests import script_errors
from tarnwick_tests.scripts import bench_arguments, differences, run
from tarnwick_tests.wine import PrefixError, wine_prefix

ZONE = re.compile(rb"^[ \t]*zone(?:[ \t#]|$)", re.MULTILINE)

# (why, pattern): a script the pattern finds is left out, and the summary says why.
LEFT_OUT = [("using zone", ZONE)]


def compare(script, native_bench, windows_command, windows_arguments, wine_env):
    """windows_arguments go before the script's own, so a script's --module still wins."""
    arguments = bench_arguments(script)
    native = run([native_bench, "run", script.name] + arguments, script.parent)
    windows_run = windows_command + ["run", script.name] + windows_arguments + arguments
    windows = run(windows_run, script.parent, wine_env)
    retried = False
    if not windows.stdout and not windows.stderr and native.stdout:
        # Wine started nothing at all (no trace, no message), which a busy machine
        # sometimes gives; a bench that truly writes nothing does so again.
        windows = run(windows_run, script.parent, wine_env)
        retried = True
    report = differences(script.name, "windows", native, windows, stderr=False)
    if report:
        report.append("windows standard error: " + windows.stderr.decode("utf-8", "replace"))
    elif retried:
        print(f"{script.name}: wine started nothing on the first try; the second gave the native trace")
    return script, report


def compare_all(native_bench, windows_command, windows_arguments, script_dir, wine_env, left_out):
    """Runs every script of script_dir and every row of its script errors, less those
    left_out ((why, pattern) pairs) matches, on both benches and prints what differs and a
    summary. Returns the exit status."""
    script_dir = pathlib.Path(script_dir).resolve()
    with tempfile.TemporaryDirectory(prefix="tarnwick-errors-") as error_dir:
        scripts = sorted(script_dir.glob("*.tws")) + script_errors.write_scripts(error_dir)
        return compare_scripts(native_bench, windows_command, windows_arguments, scripts, wine_env,
                               left_out)


def compare_scripts(native_bench, windows_command, windows_arguments, scripts, wine_env, left_out):
    chosen = []
    left = {why: 0 for why, _ in left_out}
    for script in scripts:
        text = script.read_bytes()
        why = next((why for why, pattern in left_out if pattern.search(text)), None)
        if why is None:
            chosen.append(script)
        else:
            left[why] += 1
    if not chosen:
        print("no trace scripts found")
        return 1

    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        results = list(pool.map(
            lambda s: compare(s, native_bench, windows_command, windows_arguments, wine_env), chosen))

    failed = [(script, report) for script, report in results if report]
    for script, report in failed:
        print(f"--- {script.name}: the traces differ")
        sys.stdout.writelines(line if line.endswith("\n") else line + "\n" for line in report)
    left_text = ", ".join(f"{count} {why}" for why, count in left.items())
    print(f"{len(chosen) - len(failed)} of {len(chosen)} scripts gave the same trace on both builds"
          + (f" (left out: {left_text})" if left_text else ""))
    return 1 if failed else 0


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    native_bench, windows_bench, wine = (str(pathlib.Path(p).resolve()) for p in argv[1:4])
    try:
        with wine_prefix([wine]) as wine_env:
            return compare_all(native_bench, [wine, windows_bench], [], argv[4], wine_env, LEFT_OUT)
    except PrefixError as error:
        print(error)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
