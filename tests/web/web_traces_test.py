#!/usr/bin/python3
"""Every trace script through `tools/web run` (the WebAssembly bench under node) and
through the native bench: the same standard output byte for byte, the same exit status
and the same messages.

    web_traces_test.py NATIVE_BENCH TOOLS_WEB WEB_BUILD SCRIPT_DIR...

The rows of the script errors' table (tarnwick_tests/script_errors.py) run too, each
written out as a script of its own. Each script runs in its folder with its file name and its "# bench:" arguments,
as the trace tests run it. Where a message is the system's own words, the runner compares what
the bench says up to them (MESSAGE_LEFT_OUT says which and why).
"""
import concurrent.futures
import os
import pathlib
import subprocess
import sys
import tempfile

from tarnwick_tests.script_errors import write_scripts
from tarnwick_tests.scripts import bench_arguments, differences, run

# script name: (the part of standard error both benches write, why the rest differs)
MESSAGE_LEFT_OUT = {
    "error_module_missing.tws": (
        b"tarnwick-bench: cannot load the module no-such-module.so: ",
        "the loader's reason after it is the system's own: glibc's dlerror natively, "
        "emscripten's under node"),
}


def compare(script, native_bench, tools_web, env):
    arguments = ["run", script.name] + bench_arguments(script)
    native = run([native_bench] + arguments, script.parent)
    web = run([tools_web] + arguments, script.parent, env)
    report = []
    if script.name in MESSAGE_LEFT_OUT:
        common = MESSAGE_LEFT_OUT[script.name][0]
        if not native.stderr.startswith(common):
            report.append(f"the native message no longer starts with {common!r}\n")
        lines = (native.stderr.count(b"\n"), web.stderr.count(b"\n"))
        if lines[0] != lines[1]:
            report.append(f"standard error: native {lines[0]} lines, web {lines[1]}\n")
        native = subprocess.CompletedProcess(native.args, native.returncode, native.stdout, common)
        web = subprocess.CompletedProcess(web.args, web.returncode, web.stdout, web.stderr[:len(common)])
    return script, report + differences(script.name, "web", native, web)


def main(argv):
    if len(argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    native_bench = str(pathlib.Path(argv[1]).resolve())
    tools_web = str(pathlib.Path(argv[2]).resolve())
    env = dict(os.environ, TARNWICK_WEB_BUILD_DIR=str(pathlib.Path(argv[3]).resolve()),
               TARNWICK_WEB_NO_BUILD="1")
    folders = [pathlib.Path(folder).resolve() for folder in argv[4:]]
    with tempfile.TemporaryDirectory(prefix="tarnwick-errors-") as error_dir:
        scripts = sorted(path for folder in folders for path in folder.glob("*.tws"))
        scripts += [path.resolve() for path in write_scripts(error_dir)]
        return compare_all(scripts, native_bench, tools_web, env)


def compare_all(scripts, native_bench, tools_web, env):
    if not scripts:
        print("no scripts found")
        return 1
    jobs = int(os.environ.get("TARNWICK_JOBS", "0")) or os.cpu_count() or 1
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for script, report in pool.map(lambda s: compare(s, native_bench, tools_web, env), scripts):
            if report:
                failed += 1
                print(f"FAIL {script.name}")
                sys.stdout.writelines(report)
    for name, (_, why) in MESSAGE_LEFT_OUT.items():
        print(f"{name}: its message compared up to the system's words ({why})")
    print(f"{len(scripts) - failed} of {len(scripts)} scripts give the native trace through tools/web run")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
