#!/usr/bin/python3
"""A module that crashes, and one whose records point into nowhere (foreign_gauge.c's
crash and wild variants), run by the native bench.

    crash_test.py BENCH MODULE_DIR

A crash ends the bench by the module's signal, after the trace so far (written to a file
here, in the bench's 64 KiB blocks) and one line on standard error naming the gauge, the
call and the script's line; a pointer into nowhere is refused by name before the module
is called through it, exit status 1. Either way the run's temporary files are gone.
"""
import os
import pathlib
import signal
import subprocess
import sys
import tempfile

GAUGE = "the gauge 'OilPSI'"
FRAME = "service update OilPSI 1\nread 137\nicon OilPSI 0\ntext OilPSI 1 \"PSI\" 3\nservice plot OilPSI 1\n"
NOWHERE = "0x10, which cannot be read"
SEGV = -signal.SIGSEGV


def crashed(where, line):
    return f"tarnwick-bench: the module crashed (SIGSEGV) in the {where}, at line {line} of oil.tws\n"


def refused(what):
    return f"tarnwick-bench: {what}\n"


# (variant, script, status, trace, standard error). Every case runs with --services.
CASES = [
    ("crash1", "var 137 10\ninstall OilPSI\nframe\n", SEGV, "> var 137 10\n> install OilPSI\n",
     crashed(f"install routine of {GAUGE}", 2)),
    ("crash2", "install OilPSI\nframe\n", SEGV, "> install OilPSI\n> frame\n",
     crashed(f"gauge callback (service 6) of {GAUGE}", 2)),
    # Over 64 KiB of trace before the crash: the blocks written and the lines gathered,
    # up to the last line the module caused.
    ("crash3", "install OilPSI\nvar 137 10\nframe 1500\nvar 137 60\nframe\n", SEGV,
     "> install OilPSI\n> var 137 10\n> frame 1500\n" + FRAME * 1500 + "> var 137 60\n> frame\n"
     "service update OilPSI 1\nread 137\n",
     crashed(f"update callback (element 2) of {GAUGE}", 5)),
    ("crash4", "install OilPSI\nframe\nclick OilPSI 5 5\n", SEGV,
     "> install OilPSI\n> frame\n" + FRAME + "> click OilPSI 5 5\n",
     crashed(f"mouse function (mouse area 2) of {GAUGE}", 3)),
    ("wild1", "install OilPSI\n", 1, "> install OilPSI\n", refused(f"{GAUGE}: its element list is at {NOWHERE}")),
    ("wild2", "install OilPSI\n", 1, "> install OilPSI\n",
     refused(f"{GAUGE}: its element 1 has a next list at {NOWHERE}")),
    ("wild3", "install OilPSI\n", 1, "> install OilPSI\n",
     refused(f"{GAUGE}: its element 1 (its first element) is at {NOWHERE}")),
    ("wild4", "var 137 10\ninstall OilPSI\n", 1, "> var 137 10\n",
     refused("the module ./foreign_wild4.so's gauge 1 has its name at " + NOWHERE)),
    ("wild5", "install OilPSI\n", 1, "> install OilPSI\n", refused(f"{GAUGE}: its mouse list is at {NOWHERE}")),
    ("wild6", "install OilPSI\nframe\n", 1, "> install OilPSI\n> frame\n",
     refused("the module called the host service element_list_update with an element whose gauge header"
             f" is at {NOWHERE}")),
    # A name's bytes reach no message as they are: no forged line, no escape sequence.
    ("named", "install OilPSI\n", 2, "",
     "oil.tws:1: unknown gauge 'OilPSI', expected Oil\\x0atarnwick-bench: forged\\x1b[2J\n"),
    ("empty", "var 137 10\ninstall OilPSI\n", 1, "> var 137 10\n",
     refused("the module ./foreign_empty.so has no gauges: the first entry of Linkage's gauge table is null. "
             "A module built for 64 bits lays its records out at their natural alignment (8-byte pointers); one "
             "packed at the published 32-bit layout is read there as zeros")),
    ("wild7", "install OilPSI\nframe\n", 1, "> install OilPSI\n> frame\nunexpected service 344\n",
     refused("the module called the slot at offset 344, past the end of the host's service table")),
]


# Under AddressSanitizer the sanitizer would take the faults first and abort: the bench's
# own handler is what is tested, so the sanitizer leaves the fault signals to it.
SANITIZER_OPTIONS = "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0"


def run(bench, module, script, folder):
    """(status, trace, standard error, files left but the script) of one run in `folder`."""
    environment = dict(os.environ)
    environment["ASAN_OPTIONS"] = ":".join(filter(None, [environment.get("ASAN_OPTIONS"), SANITIZER_OPTIONS]))
    (folder / "oil.tws").write_text(script)
    (folder / module.name).symlink_to(module)
    with open(folder / "trace.txt", "wb") as trace:
        done = subprocess.run([bench, "run", "oil.tws", "--services", "--module", f"./{module.name}",
                               "--timeline-csv", "timeline.csv"],
                              cwd=folder, stdout=trace, stderr=subprocess.PIPE, timeout=600, env=environment)
    left = sorted(p.name for p in folder.iterdir() if p.name not in ("oil.tws", "trace.txt", module.name))
    return done.returncode, (folder / "trace.txt").read_text(), done.stderr.decode("utf-8", "replace"), left


def check_case(bench, modules, case):
    variant, script, status, trace, errors = case
    with tempfile.TemporaryDirectory(prefix="tarnwick-crash-") as folder:
        got_status, got_trace, got_errors, left = run(bench, modules / f"foreign_{variant}.so", script,
                                                      pathlib.Path(folder))
    faults = []
    if got_status != status:
        faults.append(f"exit status {got_status}, expected {status}")
    if got_trace != trace:
        faults.append(f"trace ends:\n{got_trace[-300:]}expected:\n{trace[-300:]}")
    if got_errors != errors:
        faults.append(f"standard error:\n{got_errors}expected:\n{errors}")
    if left:
        faults.append(f"files left: {left}")
    return faults


def check_two_at_once(bench, modules):
    """A thread of the module crashes while the update routine calls a slot the bench does
    not serve: whichever comes first ends the bench, with one message and nothing left,
    in every run."""
    faults = []
    thread_crash = crashed("thread of its own", 2).replace("in the thread", "in a thread")
    unserved = refused("the module called the host service send_key_event (offset 316), which the bench"
                       " does not serve")
    for _ in range(40):
        with tempfile.TemporaryDirectory(prefix="tarnwick-crash-") as folder:
            status, trace, errors, left = run(bench, modules / "foreign_crash5.so", "install OilPSI\nframe\n",
                                              pathlib.Path(folder))
        ending = {SEGV: thread_crash, 1: unserved}.get(status)
        if errors != ending or left or not trace.startswith("> install OilPSI\n> frame\n"):
            faults.append(f"status {status}, standard error {errors!r}, files left {left}")
    return faults


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    bench, modules = str(pathlib.Path(argv[1]).resolve()), pathlib.Path(argv[2]).resolve()
    failed = 0
    for case in CASES:
        faults = check_case(bench, modules, case)
        print(f"{'FAIL' if faults else 'ok'}: {case[0]}")
        if faults:
            print("\n".join(faults))
            failed += 1
    faults = check_two_at_once(bench, modules)
    print(f"{'FAIL' if faults else 'ok'}: crash5, two at once")
    if faults:
        print("\n".join(faults[:5]))
        failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
