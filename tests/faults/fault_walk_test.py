#!/usr/bin/python3
"""Fails the calls of a full bench run one at a time, as the disk, a quota, a signal, the
memory or the font library would, and checks after each run what docs/bench.md promises:

    fault_walk_test.py BENCH MODULE FAULT_LIBRARY

A run with every output (the trace, two snapshots, the animation, the sound track and the
timeline's picture, script and CSV; some over old files, some in an output folder the
run makes) is first made without a fault, its calls counted by the preloaded library
(tests/faults/fault_injection.c). Then the walk fails, one run each:

- every write, sync, close, rename, folder made, file opened and mode set, with a disk's
  errors in turn (EIO, ENOSPC, EDQUOT, EPERM), and every write and close once more with
  EINTR, which the bench takes up again: that run must succeed, and every write once
  more by writing nothing and returning 0, which must fail;
- every removal (the previous file kept aside, a hidden temporary, a folder made for
  the run), alone and after a failed sync: what stays must be said on a warning line;
- allocations: each of the first 500 (the command line and the start of the run), then
  a stride of 97, and the three after each hidden temporary or folder made (a full walk
  is some 7,000 runs);
- FreeType calls: the first twenty (the library, the face, the first sizes), then a
  stride of 397; FreeType must take no memory from the C library during the run (it
  does not survive every allocation that fails inside it);
- the 200 allocations before gnuplot starts (the end of its script, its picture's file,
  looking it up);
- two faults at once while the files go in place: a rename, and then the rename or the
  removal that would take back the files already in place, or one of the next three
  allocations.

After each: exit status 0 with every file as the fault-free run's, or 1 with one clear
message (and what gnuplot said) and every file as it was; the trace a prefix of the
fault-free one; no temporary, folder or child process left; the script and the module
untouched; and when a write, sync or close failed, the message names its file. A run
ended by a signal fails the walk.
"""
import concurrent.futures
import hashlib
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BENCH = MODULE = LIBRARY = None
SCRIPT = """install switch lamp setup display
model winch
frame 20 50
click switch 10 10
frame 40 50
snapshot ../../shot.png
click setup 440 50
frame 5 50
snapshot shot2.png
"""
OLD = b"the previous file\n"
# Name: (path from the run's folder, whether an old file is there before).
OUTPUTS = {
    "shot.png": ("shot.png", True),
    "t.png": ("t.png", True),
    "t.gp": ("t.gp", True),
    "t.csv": ("t.csv", False),
    "shot2.png": ("new/sub/shot2.png", False),
    "a.png": ("new/sub/a.png", False),
    "s.wav": ("new/sub/s.wav", False),
}
DISK_ERRORS = {
    "write": ["EIO", "ENOSPC", "EDQUOT"],
    "sync": ["EIO", "ENOSPC", "EDQUOT"],
    "close": ["EIO", "EDQUOT"],
    "rename": ["EIO", "EPERM", "ENOSPC"],
    "mkdir": ["ENOSPC", "EPERM", "EDQUOT"],
    "open": ["EPERM", "ENOSPC", "EIO"],
    "fchmod": ["EPERM", "EIO"],
}
RETRIED = ["write", "close"]  # EINTR: taken up again, or taken as done
UNREMOVABLE = ["EIO", "EPERM", "EBUSY"]
# A write that returns 0 (no byte written, no error): a failure, not progress.
WRITTEN_NOTHING = "ZERO"


def digest(path):
    return hashlib.sha256(pathlib.Path(path).read_bytes()).hexdigest()


def prepare(root, script):
    """A run's folder as each run finds it: the script and the old files."""
    pathlib.Path(root, "s.tws").write_text(script)
    for name, (path, old) in OUTPUTS.items():
        if old:
            pathlib.Path(root, path).write_bytes(OLD)


def session_processes(session):
    """Processes left in the run's session (gnuplot, had it outlived the bench)."""
    left = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                fields = pathlib.Path("/proc", entry, "stat").read_text().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[3]) == session and fields[0] != "Z":
                left.append(int(entry))
    return left


def run(root, fault=None, counts=None, keep=True, script=SCRIPT):
    """One run in `root`, made afresh; what it left."""
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    prepare(root, script)
    counts = counts or root + ".counts"
    env = dict(os.environ, LD_PRELOAD=LIBRARY, TARNWICK_FAULT_COUNTS=counts)
    if fault:
        env["TARNWICK_FAULT"] = fault
    with open(os.path.join(root, "trace.txt"), "wb") as trace:
        bench = subprocess.Popen(
            [BENCH, "run", "s.tws", "--module", MODULE, "--output-dir", "new/sub", "--timeline",
             os.path.join(root, "t.png"), "--timeline-csv", os.path.join(root, "t.csv"), "--animate", "a.png",
             "--sound-track", "s.wav"], cwd=root, env=env, stdout=trace, stderr=subprocess.PIPE,
            start_new_session=True)
        try:
            _, stderr = bench.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            # A bench that spins (a write that took nothing, asked again for ever).
            os.killpg(bench.pid, signal.SIGKILL)
            _, stderr = bench.communicate()
    left = session_processes(bench.pid)
    files = {}
    for name, (path, _) in OUTPUTS.items():
        full = pathlib.Path(root, path)
        files[name] = (full.read_bytes(), full.stat().st_mode & 0o777) if full.exists() else None
    listing = sorted(str(p.relative_to(root)) for p in pathlib.Path(root).rglob("*"))
    script = pathlib.Path(root, "s.tws").read_text()
    trace = pathlib.Path(root, "trace.txt").read_bytes()
    # A run ended by a signal writes no counts.
    said = pathlib.Path(counts).read_text().splitlines() if os.path.exists(counts) else []
    failed = [line[len("failed "):] for line in said if line.startswith("failed ")]
    if not keep:
        shutil.rmtree(root)
        if os.path.exists(counts):
            os.unlink(counts)
    return {"status": bench.returncode, "script": script, "failed": failed[0] if failed else None, "stderr": stderr.decode("utf-8", "replace").splitlines(),
            "trace": trace, "files": files, "listing": listing,
            "left": left}


def named_file(path):
    """What a message must name when a call on `path` failed: the output a hidden
    temporary stands for, or the trace's standard output."""
    if path is None:
        return None
    name = os.path.basename(path)
    if name == "trace.txt":
        return "standard output"
    hidden = re.fullmatch(r"\.(.+)\.[A-Za-z0-9]{6}", name)
    return hidden.group(1) if hidden else None


def says_it_stays(name, lines):
    """Whether a line says that `name`, a file or folder of the run, could not be removed."""
    return any(f" stays at {name}:" in line or f"/{name}:" in line or
               f" stays at {os.path.basename(name)}:" in line for line in lines)


def unsaid_leftovers(listing, lines):
    """Each line that says something stays must name a file or folder that is there."""
    found = []
    for line in lines:
        if not any(says_it_stays(name, [line]) for name in listing):
            found.append(f"says something stays that is not there: {line}")
    return found


def walk_points(counts):
    """Every fault the walk tries, as TARNWICK_FAULT values."""
    points = []
    for kind, errors in DISK_ERRORS.items():
        for n in range(1, counts.get(kind, 0) + 1):
            points.append(f"{kind}:{n}:{errors[n % len(errors)]}")
            if kind in RETRIED:
                points.append(f"{kind}:{n}:EINTR")
            if kind == "write":
                points.append(f"{kind}:{n}:{WRITTEN_NOTHING}")
    allocations = counts.get("alloc", 0)
    chosen = set(range(1, min(allocations, 500) + 1)) | set(range(1, allocations + 1, 97))
    for made in counts["made"]:
        chosen |= {made + 1, made + 2, made + 3}
    for spawn in counts["spawn"]:
        chosen |= set(range(max(spawn - 200, 1), spawn + 1))
    points += [f"alloc:{n}" for n in sorted(chosen) if n <= allocations]
    # A removal that fails: the previous file kept aside, a temporary, a folder made for
    # the run; alone (after a run that worked), and after a failed sync.
    for n in range(1, counts.get("unlink", 0) + 1):
        points.append(f"unlink:{n}:{UNREMOVABLE[n % len(UNREMOVABLE)]}")
    for sync in sorted({1, counts.get("sync", 1)}):
        points += [f"sync:{sync}:EIO,unlink:{n}:{UNREMOVABLE[n % len(UNREMOVABLE)]}" for n in (1, 2, 3)]
    calls = counts.get("freetype", 0)
    points += [f"freetype:{n}" for n in sorted(set(range(1, min(calls, 20) + 1)) | set(range(1, calls + 1, 397)))]
    for n, at in enumerate(counts["renaming"], 1):
        points.append(f"rename:{n}:EIO,rename:{n + 1}:EIO")
        points.append(f"rename:{n}:EIO,unlink:1:EIO")
        points += [f"rename:{n}:EIO,alloc:{at + j}" for j in (1, 2, 3)]
    return points


def read_counts(path):
    """The calls of each kind, and the allocations counted at each event."""
    counts = {"made": [], "spawn": [], "renaming": []}
    for line in pathlib.Path(path).read_text().splitlines():
        kind, number = line.split()
        if kind in ("made", "spawn", "renaming"):
            counts[kind].append(int(number))
        else:
            counts[kind] = int(number)
    return counts


class FaultWalk(unittest.TestCase):
    maxDiff = None

    def test_every_single_fault_leaves_each_output_whole_or_as_it_was(self):
        before = {path: digest(path) for path in (MODULE,)}
        with tempfile.TemporaryDirectory() as base:
            # Every run's folder has a name of one length: a path's length changes where a
            # string starts to allocate, and so the allocations' numbers.
            reference = run(os.path.join(base, "reference"), counts=os.path.join(base, "counts"))
            self.assertEqual(reference["status"], 0, reference["stderr"])
            self.assertEqual(reference["left"], [])
            counts = read_counts(os.path.join(base, "counts"))
            self.assertGreater(counts["write"], 0, "the bench's writes go through the preloaded library")
            self.assertGreater(counts["freetype"], 0, "the bench's FreeType calls go through the preloaded library")
            # FreeType does not survive every allocation that fails inside it: it takes
            # none from the C library during a run.
            self.assertEqual(counts.get("freetype_alloc", 0), 0, "FreeType allocated from the C library")
            points = walk_points(counts)
            started = time.monotonic()
            workers = max(1, min(4, os.cpu_count() or 1))
            with concurrent.futures.ThreadPoolExecutor(workers) as pool:
                results = pool.map(lambda item: (item[1], run(os.path.join(base, f"run{item[0]:06d}"), fault=item[1],
                                                              keep=False)), enumerate(points))
                failures = []
                for fault, result in results:
                    failures += [f"{fault}: {problem}" for problem in self.problems(fault, result, reference)]
            print(f"{len(points)} faulty runs in {time.monotonic() - started:.0f} s", file=sys.stderr)
            self.assertEqual(failures, [])
        self.assertEqual(before, {path: digest(path) for path in (MODULE,)}, "the module was written")

    def test_a_removal_that_fails_after_a_script_error_is_said(self):
        # The snapshot is kept, hidden, in the output folder made for the run; the script
        # then stops at an unknown command, and the removals that take the run back fail.
        script = SCRIPT.replace("snapshot shot2.png\n", "snapshot shot2.png\nfly\n")
        cases = [
            # (the removal that fails, counted from the first, what must be said to stay)
            ("unlink:1:EIO", ["new/sub/.a.png.", "new/sub", "new"]),
            ("unlink:6:EPERM", ["new/sub", "new"]),  # the removal of new/sub
        ]
        with tempfile.TemporaryDirectory() as base:
            for fault, stays in cases:
                with self.subTest(fault=fault):
                    result = run(os.path.join(base, "run"), fault=fault, script=script)
                    self.assertEqual(result["status"], 2, result["stderr"])
                    self.assertTrue(result["stderr"][0].startswith("s.tws:10: unknown command 'fly'"),
                                    result["stderr"])
                    said = [line for line in result["stderr"][1:] if "could not be removed" in line]
                    self.assertEqual(len(said), 1, result["stderr"])
                    left = [name for name in result["listing"] if name.startswith("new")]
                    self.assertEqual(len(left), len(stays), left)
                    for expected in stays:
                        # A hidden file's name ends in six letters of its own.
                        self.assertTrue(any(name == expected or expected.endswith(".") and name.startswith(expected)
                                            for name in left), f"{expected} is not there: {left}")
                    for name in result["listing"]:
                        if name.startswith("new"):
                            self.assertTrue(says_it_stays(name, said), f"{name} not said: {said}")

    def test_the_trace_written_into_a_file_is_whole_or_as_it_was(self):
        """--trace FILE: the trace goes in place whole, or the file stays as it was and the
        message names it; nothing hidden stays beside it."""
        good = "install switch\nframe\n"
        cases = [
            # (script, fault, status, the message's end; None: the old file stays)
            (good, None, 0, None),
            (good, "write:1:ENOSPC", 1, "cannot write the trace to trace.txt: No space left on device"),
            (good, "sync:1:EDQUOT", 1, "cannot write the trace to trace.txt: Disk quota exceeded"),
            (good, "write:1:ZERO", 1, "cannot write the trace to trace.txt: Input/output error"),
            # A script error: the trace up to it goes in place, as on standard output.
            (good + "fly\n", None, 2, "s.tws:3: unknown command 'fly'"),
        ]
        with tempfile.TemporaryDirectory() as root:
            for script, fault, status, message in cases:
                with self.subTest(fault=fault, status=status):
                    pathlib.Path(root, "s.tws").write_text(script)
                    pathlib.Path(root, "trace.txt").write_bytes(OLD)
                    env = dict(os.environ, LD_PRELOAD=LIBRARY, TARNWICK_FAULT=fault or "")
                    plain = subprocess.run([BENCH, "run", "s.tws", "--module", MODULE], cwd=root,
                                           capture_output=True, timeout=120)
                    done = subprocess.run([BENCH, "run", "s.tws", "--module", MODULE, "--trace", "trace.txt"],
                                          cwd=root, env=env, capture_output=True, timeout=120)
                    errors = done.stderr.decode().splitlines()
                    self.assertEqual(done.returncode, status, errors)
                    self.assertEqual(done.stdout, b"")
                    written = pathlib.Path(root, "trace.txt").read_bytes()
                    if status == 1:
                        self.assertEqual(written, OLD)
                        self.assertEqual(errors, ["tarnwick-bench: " + message])
                    else:
                        self.assertEqual(written, plain.stdout)
                        self.assertEqual(len(errors), 0 if message is None else 1, errors)
                        if message:
                            self.assertTrue(errors[0].startswith(message), errors)
                    self.assertEqual(sorted(os.listdir(root)), ["s.tws", "trace.txt"])

    def problems(self, fault, result, reference):
        """What the run did against the promises."""
        found = []
        status, stderr = result["status"], result["stderr"]
        if status < 0 or status not in (0, 1):
            return [f"ended with status {status}: {stderr}"]
        own = [line for line in stderr if not line.startswith("tarnwick-bench: gnuplot: ")]
        # What stays because a removal failed is said on a line of its own.
        unremoved = [line for line in own if line.startswith("tarnwick-bench: warning: ") and "could not be removed" in line]
        own = [line for line in own if line not in unremoved]
        found += unsaid_leftovers(result["listing"], unremoved)
        retried = ":EINTR" in fault
        if retried and status != 0:
            found.append(f"EINTR was not taken up again: {stderr}")
        if status == 0:
            if [line for line in stderr if line not in unremoved] != reference["stderr"]:
                found.append(f"succeeded with other messages: {stderr}")
            if result["files"] != reference["files"]:
                found.append("succeeded with other files: " + ", ".join(
                    name for name in OUTPUTS if result["files"][name] != reference["files"][name]))
            if result["trace"] != reference["trace"]:
                found.append("succeeded with another trace")
            listing = [name for name in result["listing"] if not says_it_stays(name, unremoved)]
            if listing != reference["listing"]:
                found.append(f"succeeded leaving {sorted(set(listing) ^ set(reference['listing']))}")
        else:
            if len(own) != 1 or not own[0].startswith("tarnwick-bench: "):
                found.append(f"not one message: {stderr}")
            if any("not installed" in line or "fonts-dseg" in line for line in stderr):
                found.append(f"blames a missing package: {stderr}")
            double = "," in fault
            said_to_stay = []
            for name, (path, old) in OUTPUTS.items():
                now = result["files"][name]
                as_it_was = (now is not None and now[0] == OLD) if old else now is None
                # Two faults at once may keep a file new, whole, when the message says so.
                said_new = double and now == reference["files"][name] and path in " ".join(own)
                if said_new and not as_it_was:
                    said_to_stay.append(path)
                if not as_it_was and not said_new:
                    found.append(f"{name} is {'gone' if now is None else 'changed'} and not said to stay new")
            expected = sorted(["s.tws", "trace.txt"] + [path for path, old in OUTPUTS.values() if old])
            extra = [name for name in result["listing"] if name not in expected]
            # Two faults at once may leave a hidden file, or a new file with its folders,
            # when the message says which.
            said = " ".join(own)
            stays = [path for path in said_to_stay if "stays at" in said]
            unsaid = [name for name in extra if not (
                says_it_stays(name, unremoved) or
                any(path == name or path.startswith(name + "/") for path in stays) or
                (double and os.path.basename(name) in said) or
                (double and (named_file(name) or "\0") in said and "could not be removed" in said))]
            if unsaid:
                found.append(f"left {unsaid}")
            named = named_file(result["failed"])
            if named and named not in " ".join(own):
                found.append(f"the message does not name {named}, which failed: {own}")
            if not reference["trace"].startswith(result["trace"]):
                found.append("the trace is not a prefix of the whole one")
        if result["script"] != SCRIPT:
            found.append("the script was written")
        if result["left"]:
            found.append(f"processes left: {result['left']}")
        return found


def main():
    global BENCH, MODULE, LIBRARY
    BENCH, MODULE, LIBRARY = (os.path.abspath(argument) for argument in sys.argv[1:4])
    if shutil.which("gnuplot") is None:
        print("skipped: no gnuplot (package gnuplot-nox)")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1], verbosity=2)


if __name__ == "__main__":
    main()
