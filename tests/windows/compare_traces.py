#!/usr/bin/python3
"""Every trace script through the native bench and through the Windows bench under wine:
the same standard output, byte for byte, and the same exit status.

    compare_traces.py NATIVE_BENCH WINDOWS_BENCH WINE SCRIPT_DIR

Scripts that use `zone` are left out: the Windows bench knows no IANA zone names. Each
script runs in its folder with its file name and its "# bench:" arguments, as the trace
tests run it. One wine prefix serves the whole run and is removed afterwards.
"""
import concurrent.futures
import difflib
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ZONE = re.compile(rb"^[ \t]*zone(?:[ \t#]|$)", re.MULTILINE)


def bench_arguments(script):
    arguments = []
    for raw in script.read_bytes().splitlines():
        line = raw.decode("utf-8", "replace").strip()
        if not line.startswith("#"):
            break
        key, sep, value = line[1:].partition(":")
        if sep and key.strip() == "bench":
            arguments += shlex.split(value)
    return arguments


def run(command, cwd, env=None):
    return subprocess.run(command, cwd=cwd, env=env, capture_output=True, timeout=300)


def compare(script, native_bench, windows_bench, wine, wine_env):
    arguments = ["run", script.name] + bench_arguments(script)
    native = run([native_bench] + arguments, script.parent)
    windows = run([wine, windows_bench] + arguments, script.parent, wine_env)
    report = []
    if native.returncode != windows.returncode:
        report.append(f"exit status: native {native.returncode}, windows {windows.returncode}")
    if native.stdout != windows.stdout:
        report += difflib.unified_diff(
            native.stdout.decode("utf-8", "replace").splitlines(keepends=True),
            windows.stdout.decode("utf-8", "replace").splitlines(keepends=True),
            fromfile=f"{script.name} (native)", tofile=f"{script.name} (windows)")
        if b"\r\n" in windows.stdout:
            report.append("the Windows bench wrote \\r\\n line ends")
    if report:
        report.append("windows standard error: " + windows.stderr.decode("utf-8", "replace"))
    return script, report


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    native_bench, windows_bench, wine = (str(pathlib.Path(p).resolve()) for p in argv[1:4])
    scripts = sorted(pathlib.Path(argv[4]).resolve().glob("*.tws"))
    chosen = [s for s in scripts if not ZONE.search(s.read_bytes())]
    if not chosen:
        print("no trace scripts found")
        return 1

    prefix = tempfile.mkdtemp(prefix="tarnwick-wine-")
    wine_env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                    DISPLAY="")
    wineserver = pathlib.Path(wine).with_name("wineserver")
    try:
        # The prefix is made once, before the scripts run side by side in it.
        boot = run([wine, "wineboot", "--init"], prefix, wine_env)
        if boot.returncode != 0:
            print("wine could not create its prefix:", boot.stderr.decode("utf-8", "replace"))
            return 1
        with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
            results = list(pool.map(lambda s: compare(s, native_bench, windows_bench, wine, wine_env), chosen))
    finally:
        if wineserver.exists():
            subprocess.run([str(wineserver), "-k"], env=wine_env, capture_output=True, timeout=60)
        shutil.rmtree(prefix, ignore_errors=True)

    failed = [(script, report) for script, report in results if report]
    for script, report in failed:
        print(f"--- {script.name}: the traces differ")
        sys.stdout.writelines(line if line.endswith("\n") else line + "\n" for line in report)
    skipped = len(scripts) - len(chosen)
    print(f"{len(chosen) - len(failed)} of {len(chosen)} scripts gave the same trace on both builds"
          f" ({skipped} using zone left out)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
