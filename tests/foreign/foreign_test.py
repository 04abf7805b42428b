#!/usr/bin/python3
"""A gauge module the bench did not grow up with (foreign_gauge.c, written from the host's
published layout alone), in its variants, run by one bench: each is run, or refused by
name with exit status 1 and one line on standard error; never a crash, never a silent 0.

    foreign_test.py native BENCH MODULE_DIR SUFFIX
    foreign_test.py wine64 BENCH.exe MODULE_DIR WINE64
    foreign_test.py wine32 BENCH.exe MODULE_DIR WINE32
    foreign_test.py web TOOLS_WEB MODULE_DIR WEB_BUILD

MODULE_DIR holds foreign_VARIANT followed by SUFFIX (.gau for the Windows benches, .wasm
for the web bench, `tools/web run` with the build in WEB_BUILD). In WebAssembly a call
through a slot with arguments never reaches the bench's trap, which takes none: the
engine stops it, and the bench ends the run on that word instead (WEB_STOPPED). Each
case runs in a folder of its own with a timeline CSV as an output: a run that stops leaves
the folder as it found it, temporaries and all.
"""
import contextlib
import os
import pathlib
import subprocess
import sys
import tempfile

from tarnwick_tests.wine import Skipped, status_in, wine32_session, wine_prefix, windows_path

SERVES = "the bench runs static images, icons and strings"


def unserved(offset, name):
    return (f"tarnwick-bench: the module called the host service {name} (offset {offset}),"
            " which the bench does not serve\n")


# (variant, script, status, trace, standard error). Every case runs with --services.
CASES = [
    # Runs: the list is one pointer (a needle stands behind it in memory), and no word
    # about a sound library or a clock the module does not import.
    ("runs", "install OilPSI\nvar 137 60\nframe\nvar 137 10\nframe\n", 0,
     "> install OilPSI\n> var 137 60\n> frame\nservice update OilPSI 1\nread 137\nicon OilPSI 1\n"
     "text OilPSI 1 \"PSI\" 3\nservice plot OilPSI 1\n> var 137 10\n> frame\nservice update OilPSI 1\n"
     "read 137\nicon OilPSI 0\ntext OilPSI 1 \"PSI\" 3\nservice plot OilPSI 1\n", ""),
    ("needles", "var 137 60\ninstall OilPSI\nframe\n", 1, "> var 137 60\n> install OilPSI\n",
     "tarnwick-bench: the gauge 'OilPSI' has a needle element, element 2 of its tree, number 1 in the"
     f" next list of element 1 ({SERVES})\n"),
    ("call148", "install OilPSI\nframe\nframe\n", 1, "> install OilPSI\n> frame\nunexpected service 148\n",
     unserved(148, "register_var_by_name")),
    ("call316", "install OilPSI\nframe\nframe\n", 1, "> install OilPSI\n> frame\nunexpected service 316\n",
     unserved(316, "send_key_event")),
    # Linkage's init routine is called once the module is loaded, its deinit routine and
    # its unload-time work when the run ends: what they call is traced, and a call of a
    # slot the bench does not serve stops the run before any file is put in place.
    ("init148", "load\ninstall OilPSI\n", 1, "> load\nservice query OilPSI 1\nunexpected service 148\n",
     unserved(148, "register_var_by_name")),
    ("deinit316", "install OilPSI\n", 1, "> install OilPSI\nservice kill OilPSI 1\nunexpected service 316\n",
     unserved(316, "send_key_event")),
    ("unload148", "install OilPSI\n", 1, "> install OilPSI\nservice erase OilPSI 1\nunexpected service 148\n",
     unserved(148, "register_var_by_name")),
    ("unloads", "install OilPSI\n", 0, "> install OilPSI\nservice erase OilPSI 1\n", ""),
]


WEB_STOPPED = ("tarnwick-bench: the WebAssembly engine stopped a call of the module (a call through a service"
               " slot the bench does not serve, or another mistyped or null function pointer): null function or"
               " function signature mismatch\n")
ON_THE_WEB = {variant: (trace.partition("unexpected service")[0], WEB_STOPPED)
              for variant, _, _, trace, _ in CASES if "unexpected service" in trace}
# Not run on the web: the web bench never unloads a module (emscripten's dlclose does
# nothing), and a side module with unload-time work (a destructor) imports what the
# bench's program does not export, so that it is not loaded at all.
NOT_ON_THE_WEB = {"unload148", "unloads"}


def run_case(command, module, env, case):
    """The differences between what the bench did and the case, as text; empty if none."""
    variant, script, status, trace, errors = case
    with tempfile.TemporaryDirectory(prefix="tarnwick-foreign-") as folder:
        (pathlib.Path(folder) / "oil.tws").write_text(script)
        arguments = ["run", "oil.tws", "--services", "--module", module, "--timeline-csv", "timeline.csv"]
        done = subprocess.run(command + arguments, cwd=folder, env=env, capture_output=True, timeout=300)
        if not done.stdout and not done.stderr:
            # Wine on a busy machine sometimes starts nothing at all; a bench does not.
            done = subprocess.run(command + arguments, cwd=folder, env=env, capture_output=True, timeout=300)
        left = sorted(p.name for p in pathlib.Path(folder).iterdir())
    faults = []
    if done.returncode != status:
        faults.append(f"exit status {done.returncode}, expected {status}")
    if done.stdout.decode("utf-8", "replace") != trace:
        faults.append(f"trace:\n{done.stdout.decode('utf-8', 'replace')}expected:\n{trace}")
    if done.stderr.decode("utf-8", "replace") != errors:
        faults.append(f"standard error:\n{done.stderr.decode('utf-8', 'replace')}expected:\n{errors}")
    expected_files = ["oil.tws", "timeline.csv"] if status == 0 else ["oil.tws"]
    if left != expected_files:
        faults.append(f"files left {left}, expected {expected_files}")
    return "\n".join(faults)


def run_all(command, module_path, env, differences=None, left_out=()):
    failed = 0
    cases = [case for case in CASES if case[0] not in left_out]
    for case in cases:
        if differences and case[0] in differences:
            case = case[:3] + differences[case[0]]
        faults = run_case(command, module_path(case[0]), env, case)
        print(f"{'FAIL' if faults else 'ok'}: {case[0]}")
        if faults:
            print(faults)
            failed += 1
    print(f"{len(cases) - failed} of {len(cases)} foreign module cases as expected")
    return 1 if failed else 0


def windows_modules(folder):
    return lambda variant: windows_path(pathlib.Path(folder) / f"foreign_{variant}.gau")


@contextlib.contextmanager
def wine64_session(wine64):
    if not os.access(wine64, os.X_OK):
        raise Skipped(f"no {wine64} (package wine64)")
    with wine_prefix([wine64]) as env:
        yield [wine64], env


def main(argv):
    if len(argv) != 5 or argv[1] not in ("native", "wine64", "wine32", "web"):
        print(__doc__, file=sys.stderr)
        return 2
    leg, bench, folder, last = argv[1], str(pathlib.Path(argv[2]).resolve()), pathlib.Path(argv[3]).resolve(), argv[4]
    if leg == "native":
        return run_all([bench], lambda variant: str(folder / f"foreign_{variant}{last}"), dict(os.environ))
    if leg == "web":
        env = dict(os.environ, TARNWICK_WEB_BUILD_DIR=str(pathlib.Path(last).resolve()), TARNWICK_WEB_NO_BUILD="1")
        return run_all([bench], lambda variant: str(folder / f"foreign_{variant}.wasm"), env, ON_THE_WEB,
                       NOT_ON_THE_WEB)
    session = wine64_session(last) if leg == "wine64" else wine32_session(last)
    return status_in(session, lambda command, env: run_all(command + [bench], windows_modules(folder), env))

if __name__ == "__main__":
    sys.exit(main(sys.argv))
