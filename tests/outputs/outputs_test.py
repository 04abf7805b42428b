#!/usr/bin/python3
"""How a bench run ends, tried as a hostile user would: every failure reported with the
right exit status, every output file replaced whole or not at all, names kept out of
the plotting tool's commands, numbers written in full, and time and memory bounded.

    outputs_test.py BENCH

The full-disk cases mount a small tmpfs and need root; without it they are skipped and
say so. In a sanitized build (TARNWICK_SANITIZED set) the memory limits are skipped: the
sanitizers' own memory says nothing about the bench's. The fault case builds a small
library with cc, and is skipped without one.
"""
import os
import pathlib
import re
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

from tarnwick_tests.disks import full_disk

BENCH = None
SOURCE = pathlib.Path(__file__).resolve().parents[2]
LAUNCH = ["install switch lamp setup display", "model winch", "frame 60 50", "click switch 10 10"]
MIB = 1024 * 1024


def run(args, script=None, cwd=None, stdout=subprocess.PIPE, env=None, timeout=120):
    """Runs the bench; `script` text goes in on standard input when the script is '-'."""
    return subprocess.run([BENCH, "run", *args], input=script, stdout=stdout, stderr=subprocess.PIPE,
                          cwd=cwd, env=env, timeout=timeout)


def peak_memory(args, cwd):
    """Exit status and peak resident memory (bytes) of one bench run and the tools it ran."""
    child = subprocess.Popen([BENCH, "run", *args], cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    child.stderr.close()
    child.returncode = os.waitstatus_to_exitcode(status)
    return child.returncode, usage.ru_maxrss * 1024


def lines(stderr):
    return stderr.decode("utf-8", "replace").splitlines()


def leftovers(folder, keep):
    """Files in `folder` other than those named: temporaries left behind."""
    return sorted(set(os.listdir(folder)) - set(keep))


def is_whole_png(data):
    """A PNG signature, chunks whose CRCs hold from IHDR to IEND, and nothing after."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return False
    at, types = 8, []
    while at + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 4:at + 8 + length]
        if len(body) != length + 4 or struct.unpack(">I", data[at + 8 + length:at + 12 + length])[0] != zlib.crc32(body):
            return False
        types.append(kind)
        at += 12 + length
        if kind == b"IEND":
            return at == len(data) and types[0] == b"IHDR" and b"IDAT" in types
    return False


def fake_gnuplot(folder, body):
    """A folder holding a `gnuplot` that runs the shell text `body`; the PATH that finds it first."""
    tools = pathlib.Path(folder, "tools")
    tools.mkdir(exist_ok=True)
    fake = tools / "gnuplot"
    fake.write_text("#!/bin/sh\n" + body)
    fake.chmod(0o755)
    return f"{tools}:{os.environ.get('PATH', '')}"


def alive(pid):
    """Whether the process runs (a zombie waiting for its parent does not)."""
    try:
        return pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, IndexError):
        return False


def wait_for(condition, seconds=30):
    for _ in range(int(seconds / 0.05)):
        if condition():
            return True
        time.sleep(0.05)
    return False


def write_script(folder, text_lines, name="s.tws"):
    path = pathlib.Path(folder) / name
    path.write_text("\n".join(text_lines) + "\n")
    return str(path)


class CommandLine(unittest.TestCase):
    def test_a_command_line_that_does_not_hold_is_refused_before_anything_runs(self):
        cases = [
            ([], "subcommand"),
            (["run"], "SCRIPT"),
            (["run", "-", "second.tws"], "second.tws"),
            (["run", "-", "--frames"], "--frames"),
            (["run", "-", "--module"], "--module"),
            (["run", "-", "--fps", "0"], "--fps"),
            (["run", "-", "--fps", "101"], "--fps"),
            (["run", "-", "--fps", "ten"], "--fps"),
            (["run", "-", "--animate-scale", "17"], "--animate-scale"),
            # an option that only changes another, alone
            (["run", "-", "--fps", "5"], "--fps does nothing without --animate"),
            (["run", "-", "--animate-scale", "2", "--timeline-csv", "t.csv"],
             "--animate-scale does nothing without --animate"),
            # an output named with an extension the bench does not write
            (["run", "-", "--timeline", "out.jpg"], "--timeline: 'out.jpg' does not end in .png"),
            (["run", "-", "--animate", "panel.gif"], "--animate: 'panel.gif' does not end in .png"),
            (["run", "-", "--sound-track", "track.mp3"], "--sound-track: 'track.mp3' does not end in .wav"),
            (["run", "-", "--timeline-csv", "timeline"], "--timeline-csv: 'timeline' does not end in .csv"),
            # a slip of the keyboard names the word meant
            (["run", "-", "--servics"], "unknown option '--servics' (did you mean '--services'?)"),
            (["run", "-", "--timline=t.png"], "unknown option '--timline=t.png' (did you mean '--timeline'?)"),
            (["--verison"], "unknown option '--verison' (did you mean '--version'?)"),
            (["rnu", "-"], "unknown subcommand 'rnu' (did you mean 'run'?), expected run"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for args, named in cases:
                with self.subTest(args):
                    result = subprocess.run([BENCH, *args], input=b"install lamp\nframe\n", capture_output=True,
                                            cwd=folder, timeout=60)
                    self.assertEqual(result.returncode, 1)
                    first, *rest = lines(result.stderr)
                    self.assertTrue(first.startswith("tarnwick-bench: "), first)
                    self.assertIn(named, first)
                    self.assertTrue(rest and rest[0].startswith("usage: tarnwick-bench run SCRIPT"), rest)
                    self.assertEqual(result.stdout, b"", "nothing ran")
            self.assertEqual(os.listdir(folder), [])

    def test_help_lists_the_options_commands_and_exit_statuses_and_runs_nothing(self):
        for args in (["--help"], ["run", "--help"], ["-h"]):
            with self.subTest(args):
                result = subprocess.run([BENCH, *args], capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                text = result.stdout.decode()
                self.assertTrue(text.startswith("usage: tarnwick-bench run SCRIPT"), text)
                for option in ["--services", "--module", "--output-dir", "--animate", "--fps", "--animate-scale",
                               "--sound-track", "--timeline", "--timeline-csv", "--version"]:
                    self.assertRegex(text, rf"\n  {option}\b", option)
                for command in ["zone NAME", "clock YYYY-MM-DDTHH:MM:SS.mmmZ", "wait MS", "load", "var TOKEN VALUE",
                                "soundlib RES", "install GAUGE...", "remove GAUGE", "frame [N [MS]]",
                                "click GAUGE X Y [EVENT]", "call GAUGE ROUTINE [INT]", "callback GAUGE SERVICE [INT]",
                                "snapshot FILE.png", "model (winch"]:
                    self.assertIn(f"\n  {command}", text, command)
                for status in "012":
                    self.assertRegex(text, rf"\n  {status}  \w", status)
                self.assertIn("\n  tarnwick-bench run ", text.partition("Example:")[2], "an example")
                self.assertIn("docs/bench.md", text)

    def test_version_is_the_resource_scripts_and_the_commit_the_build_saw(self):
        rc = (SOURCE / "resources" / "tarnwick.rc").read_text()
        parts = dict(re.findall(r"^#define TARNWICK_VERSION_(MAJOR|MINOR|PATCH) +([0-9]+)$", rc, re.MULTILINE))
        version = ".".join(parts[part] for part in ("MAJOR", "MINOR", "PATCH"))
        result = subprocess.run([BENCH, "--version"], capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        match = re.fullmatch(rf"tarnwick-bench {re.escape(version)} \(commit ([0-9a-f]{{12}}(?:\+changes)?|unknown)\)\n",
                             result.stdout.decode())
        self.assertTrue(match, result.stdout)
        head = subprocess.run(["git", "-C", str(SOURCE), "rev-parse", "--short=12", "HEAD"], capture_output=True)
        if head.returncode == 0:
            self.assertEqual(match.group(1).partition("+")[0], head.stdout.decode().strip())
        else:
            self.assertEqual(match.group(1), "unknown")

    def test_an_option_given_twice_takes_its_last_value(self):
        with tempfile.TemporaryDirectory() as folder:
            result = run(["-", "--timeline-csv", "first.csv", "--timeline-csv", "last.csv"], b"install lamp\nframe\n",
                         cwd=folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(sorted(os.listdir(folder)), ["last.csv"])


class ReadingTheScript(unittest.TestCase):
    def test_a_script_that_cannot_be_read_is_one_line_with_the_reason_and_exit_1(self):
        with tempfile.TemporaryDirectory() as folder:
            cases = [
                (folder, "Is a directory"),
                ("/proc/self/mem", "Input/output error"),  # every read of it fails
                (os.path.join(folder, "missing.tws"), "No such file or directory"),
            ]
            for path, reason in cases:
                result = run([path])
                self.assertEqual(result.returncode, 1, path)
                self.assertEqual(lines(result.stderr), [f"tarnwick-bench: cannot read the script {path}: {reason}"])
                self.assertEqual(result.stdout, b"")


class WritingTheTrace(unittest.TestCase):
    def assert_trace_failed(self, result, reason):
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"tarnwick-bench: cannot write the trace to standard output: {reason}", lines(result.stderr))

    def test_a_full_device_or_a_closed_output_is_an_error(self):
        script = "\n".join(LAUNCH + ["frame 100 50"]) + "\n"
        with open("/dev/full", "wb") as full:
            self.assert_trace_failed(run(["-"], script.encode(), stdout=full), "No space left on device")
        closed = subprocess.run(f"exec '{BENCH}' run - >&-", shell=True, input=script.encode(),
                                stderr=subprocess.PIPE, timeout=60)
        self.assert_trace_failed(closed, "Bad file descriptor")

    def test_a_full_disk_is_an_error(self):
        with full_disk(self, size_kib=64) as (folder, _):
            script = "\n".join(LAUNCH + ["frame 200 50"]) + "\n"
            with open(os.path.join(folder, "trace.txt"), "wb") as out:
                self.assert_trace_failed(run(["-"], script.encode(), stdout=out), "No space left on device")

    def test_a_reader_that_goes_away_ends_the_run_quietly_as_a_filter(self):
        # `tarnwick-bench run S | head`: no message, the end a filter has (SIGPIPE), and the
        # outputs of the unfinished run not written: the previous files stay, no temporary.
        with tempfile.TemporaryDirectory() as folder:
            names = ["timeline.csv", "track.wav"]
            for name in names:
                pathlib.Path(folder, name).write_bytes(OutputsWholeOrNotAtAll.OLD)
            script = write_script(folder, LAUNCH + ["frame 2000 50"])
            result = subprocess.run(f"set -o pipefail; '{BENCH}' run s.tws --timeline-csv timeline.csv "
                                    "--sound-track track.wav | head -c 100 >/dev/null",
                                    shell=True, executable="/bin/bash", cwd=folder, capture_output=True,
                                    timeout=60)
            self.assertEqual(result.stderr, b"")
            self.assertEqual(result.returncode, 128 + signal.SIGPIPE)
            for name in names:
                self.assertEqual(pathlib.Path(folder, name).read_bytes(), OutputsWholeOrNotAtAll.OLD, name)
            self.assertEqual(leftovers(folder, names + [os.path.basename(script)]), [])


class OutputsWholeOrNotAtAll(unittest.TestCase):
    OLD = b"the previous file\n"

    def test_each_output_onto_a_full_disk_keeps_the_previous_file(self):
        script = LAUNCH + ["frame 400 50"]
        # The file the message names: the one that failed (the picture's script is
        # written before gnuplot draws).
        cases = [
            ("track.wav", ["-", "--sound-track", "track.wav"], script, "track.wav"),
            ("timeline.csv", ["-", "--timeline-csv", "timeline.csv"], script, "timeline.csv"),
            ("timeline.png", ["-", "--timeline", "timeline.png"], script, "timeline.gp"),
            ("panel.png", ["-", "--animate", "panel.png"], script, "panel.png"),
            ("shot.png", ["-"], LAUNCH + ["frame 5 50", "snapshot shot.png"], "shot.png"),
            ("trace.txt", ["-", "--trace", "trace.txt"], script, "trace.txt"),
        ]
        for name, args, script_lines, named in cases:
            with self.subTest(name), full_disk(self, size_kib=256) as (folder, fill):
                pathlib.Path(folder, name).write_bytes(self.OLD)
                fill()
                result = run(args + ["--output-dir", folder], ("\n".join(script_lines) + "\n").encode())
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("No space left on device", result.stderr.decode())
                self.assertIn(named, result.stderr.decode())
                self.assertEqual(pathlib.Path(folder, name).read_bytes(), self.OLD)
                self.assertEqual(leftovers(folder, [name, "filler"]), [])

    def test_a_run_refused_or_failed_writes_nothing(self):
        script = LAUNCH + ["frame 20 50"]
        cases = [
            (["--fps", "0"], script, 1),                        # refused option
            (["--animate", "timeline.png"], script, 1),        # two outputs named alike
            (["--timeline", "timeline.jpg"], script, 1),       # an extension the bench does not write
            (["--module", "no-such-module.so"], script, 1),     # the module is not accepted
            ([], script + ["frame 1 nonsense"], 2),             # a script error
        ]
        for extra, script_lines, status in cases:
            with self.subTest(extra), tempfile.TemporaryDirectory() as folder:
                out = os.path.join(folder, "out")
                os.mkdir(out)
                names = ["timeline.csv", "timeline.png", "timeline.gp", "panel.png", "track.wav"]
                for name in names:
                    pathlib.Path(out, name).write_bytes(self.OLD)
                result = run(["-", "--output-dir", out, "--timeline-csv", "timeline.csv", "--timeline", "timeline.png",
                              "--animate", "panel.png", "--sound-track", "track.wav", *extra],
                             ("\n".join(script_lines) + "\n").encode(), cwd=folder)
                self.assertEqual(result.returncode, status, result.stderr)
                for name in names:
                    self.assertEqual(pathlib.Path(out, name).read_bytes(), self.OLD, name)
                self.assertEqual(leftovers(out, names), [])

    def test_an_output_that_names_a_folder_is_refused_and_the_folder_stays(self):
        for option, name in [("--animate", "empty.png"), ("--sound-track", "empty.wav"),
                             ("--timeline-csv", "empty.csv"), ("--timeline", "empty.png")]:
            with self.subTest(option), tempfile.TemporaryDirectory() as folder:
                target = os.path.join(folder, name)
                os.mkdir(target)
                result = run(["-", option, target], b"install lamp\nframe 10 50\n")
                self.assertEqual(result.returncode, 1)
                self.assertEqual(lines(result.stderr), [f"tarnwick-bench: the output {target} is a folder"])
                self.assertTrue(os.path.isdir(target))
                self.assertEqual(result.stdout, b"", "nothing ran")
        with tempfile.TemporaryDirectory() as folder:
            os.mkdir(os.path.join(folder, "shot"))
            result = run(["-"], b"install lamp\nframe\nsnapshot shot\n", cwd=folder)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(lines(result.stderr), ["tarnwick-bench: cannot write the snapshot shot: it is a folder"])
            self.assertEqual(result.stdout, b"> install lamp\n> frame\nicon lamp 0\n", "the trace up to there stays")
            self.assertTrue(os.path.isdir(os.path.join(folder, "shot")))

    def test_an_output_that_names_a_pipe_is_refused_and_the_pipe_stays(self):
        # Renaming a finished file over a pipe or a device would put a plain file in its
        # place (as root, /dev/null too).
        cases = [
            (["--sound-track", "pipe.wav"], b"install lamp\nframe 10 50\n",
             "tarnwick-bench: the output pipe.wav is not a regular file", b""),
            ([], b"install lamp\nframe\nsnapshot pipe.wav\n",
             "tarnwick-bench: cannot write the snapshot pipe.wav: it is not a regular file",
             b"> install lamp\n> frame\nicon lamp 0\n"),
        ]
        for extra, script, message, trace in cases:
            with self.subTest(extra or "snapshot"), tempfile.TemporaryDirectory() as folder:
                pipe = os.path.join(folder, "pipe.wav")
                os.mkfifo(pipe)
                result = run(["-", *extra], script, cwd=folder)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(lines(result.stderr), [message])
                self.assertEqual(result.stdout, trace)
                self.assertTrue(stat.S_ISFIFO(os.stat(pipe).st_mode))
                self.assertEqual(os.listdir(folder), ["pipe.wav"])

    def test_a_run_ended_by_a_signal_leaves_the_previous_file_and_no_temporary(self):
        with tempfile.TemporaryDirectory() as folder:
            target = pathlib.Path(folder, "panel.png")
            target.write_bytes(self.OLD)
            script = write_script(folder, LAUNCH + ["frame 100000 50"])
            bench = subprocess.Popen([BENCH, "run", script, "--animate", str(target), "--fps", "100",
                                      "--sound-track", os.path.join(folder, "track.wav")],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            # Until the animation's temporary file is there.
            for _ in range(600):
                if leftovers(folder, ["panel.png", "s.tws"]):
                    break
                time.sleep(0.05)
            self.assertTrue(leftovers(folder, ["panel.png", "s.tws"]), "no temporary file was made")
            bench.send_signal(signal.SIGTERM)
            bench.wait(timeout=60)
            bench.stderr.close()
            self.assertEqual(bench.returncode, -signal.SIGTERM)
            self.assertEqual(target.read_bytes(), self.OLD)
            self.assertEqual(leftovers(folder, ["panel.png", "s.tws"]), [])


class NamesAndNumbers(unittest.TestCase):
    def test_a_file_name_never_reaches_gnuplot_as_a_command(self):
        with tempfile.TemporaryDirectory() as folder:
            name = "t\nsystem 'touch PWNED'\nset output 'x.png"
            result = run(["-", "--timeline", name], b"install lamp\nframe 3 50\n", cwd=folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertFalse(os.path.exists(os.path.join(folder, "PWNED")))
            self.assertEqual(pathlib.Path(folder, name).read_bytes()[:8], b"\x89PNG\r\n\x1a\n")

    def test_numbers_are_written_in_full_and_odd_values_still_draw(self):
        cases = [
            (["var 73 1e300", "var 61 -1e200"], "1.0000000000000001e+300,-1.8519999999999999e+200,"),
            (["var 73 nan", "var 61 inf"], "nan,inf,"),
            (["var 73 -inf"], "-inf,0,"),
        ]
        for settings, row in cases:
            with self.subTest(settings), tempfile.TemporaryDirectory() as folder:
                script = settings + ["install lamp", "frame 3 50"]
                result = run(["-", "--timeline", "t.png", "--timeline-csv", "t.csv"],
                             ("\n".join(script) + "\n").encode(), cwd=folder)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("0.050," + row, pathlib.Path(folder, "t.csv").read_text())
                self.assertEqual(pathlib.Path(folder, "t.png").read_bytes()[:4], b"\x89PNG")

    def test_a_script_without_frames_gives_an_empty_timeline(self):
        with tempfile.TemporaryDirectory() as folder:
            result = run(["-", "--timeline", "t.png", "--timeline-csv", "t.csv"], b"var 60 1\n", cwd=folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, b"")
            self.assertEqual(pathlib.Path(folder, "t.csv").read_text().count("\n"), 1)
            self.assertEqual(pathlib.Path(folder, "t.png").read_bytes()[:4], b"\x89PNG")
            self.assertIn("no frames in the script", pathlib.Path(folder, "t.gp").read_text())

    def test_what_gnuplot_says_is_passed_on(self):
        with tempfile.TemporaryDirectory() as folder:
            env = dict(os.environ, PATH=fake_gnuplot(folder, "echo 'line 3: bad things in the script' >&2\nexit 1\n"))
            pathlib.Path(folder, "t.png").write_bytes(b"old")
            result = run(["-", "--timeline", "t.png"], b"install lamp\nframe 3 50\n", cwd=folder, env=env)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(lines(result.stderr), [
                "tarnwick-bench: gnuplot: line 3: bad things in the script",
                "tarnwick-bench: cannot draw the timeline t.png: gnuplot failed (exit status 1)",
            ])
            self.assertEqual(pathlib.Path(folder, "t.png").read_bytes(), b"old")
            self.assertEqual(leftovers(folder, ["t.png", "tools"]), [])


class InputsAndOutputsApart(unittest.TestCase):
    """No output takes the place of an input or of another output, whatever name reaches it."""
    OLD = b"the previous file\n"

    def make_folder(self, folder):
        """The script, a copy of the module, and files reached by other names: links and hard links."""
        write_script(folder, LAUNCH + ["frame 5 50"], name="launch.tws")
        shutil.copyfile(os.path.join(os.path.dirname(BENCH), "tarnwick.so"), os.path.join(folder, "mod.so"))
        os.mkdir(os.path.join(folder, "d"))
        pathlib.Path(folder, "d", "x.png").write_bytes(self.OLD)
        os.symlink("d", os.path.join(folder, "l"))
        pathlib.Path(folder, "a.png").write_bytes(self.OLD)
        os.link(os.path.join(folder, "a.png"), os.path.join(folder, "hard.png"))
        os.symlink("launch.tws", os.path.join(folder, "alias.tws"))
        # The script and the module by names an output option takes.
        os.symlink("launch.tws", os.path.join(folder, "alias.csv"))
        os.symlink("mod.so", os.path.join(folder, "mod.csv"))
        pathlib.Path(folder, "t.csv").write_bytes(self.OLD)
        os.symlink("t.csv", os.path.join(folder, "link.csv"))
        return {name: pathlib.Path(folder, name).read_bytes()
                for name in ["launch.tws", "mod.so", "d/x.png", "a.png", "t.csv"]}

    def assert_untouched(self, folder, before):
        for name, content in before.items():
            self.assertEqual(pathlib.Path(folder, name).read_bytes(), content, name)
        self.assertEqual(leftovers(folder, ["launch.tws", "mod.so", "d", "l", "a.png", "hard.png", "alias.tws",
                                            "alias.csv", "mod.csv", "t.csv", "link.csv"]), [])
        self.assertEqual(os.listdir(os.path.join(folder, "d")), ["x.png"])

    def test_outputs_that_reach_an_input_or_one_file_twice_are_refused_before_the_run(self):
        cases = [
            (["--animate", "d/x.png", "--timeline", "l/x.png"], "l/x.png is named for two outputs"),
            (["--animate", "a.png", "--timeline", "hard.png"], "hard.png is named for two outputs"),
            (["--timeline-csv", "./alias.csv"], "the output ./alias.csv is the script"),
            (["--timeline-csv", "alias.csv"], "the output alias.csv is the script"),
            (["--output-dir", "d", "--timeline-csv", "../alias.csv"], "the output d/../alias.csv is the script"),
            (["--module", "./mod.so", "--timeline-csv", "mod.csv"], "the output mod.csv is the module"),
            (["-", "--timeline-csv", "alias.csv"], "the output alias.csv is the script"),  # read on standard input
        ]
        for args, message in cases:
            with self.subTest(args), tempfile.TemporaryDirectory() as folder:
                before = self.make_folder(folder)
                script = [] if args[0] == "-" else ["launch.tws"]
                with open(os.path.join(folder, "launch.tws"), "rb") as stdin:
                    result = subprocess.run([BENCH, "run", *script, *args], stdin=stdin, capture_output=True,
                                            cwd=folder, timeout=60)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(lines(result.stderr), ["tarnwick-bench: " + message])
                self.assertEqual(result.stdout, b"", "nothing ran")
                self.assert_untouched(folder, before)

    def test_a_snapshot_in_place_of_an_input_or_a_run_output_is_refused(self):
        cases = [
            (["--timeline-csv", "t.csv"], "t.csv", "it is also an output of the run"),
            (["--timeline-csv", "t.csv"], "link.csv", "it is also an output of the run"),
            ([], "alias.tws", "it is the script"),
            (["--module", "./mod.so"], "mod.so", "it is the module"),
        ]
        for args, shot, reason in cases:
            with self.subTest(shot), tempfile.TemporaryDirectory() as folder:
                before = self.make_folder(folder)
                pathlib.Path(folder, "launch.tws").write_text("\n".join(LAUNCH + ["frame 5 50", f"snapshot {shot}"]) + "\n")
                before["launch.tws"] = pathlib.Path(folder, "launch.tws").read_bytes()
                result = run(["launch.tws", *args], cwd=folder)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(lines(result.stderr), [f"tarnwick-bench: cannot write the snapshot {shot}: {reason}"])
                self.assert_untouched(folder, before)


class AllOrNone(unittest.TestCase):
    """A run's outputs go in place together at its end, or none of them does."""
    OLD = b"the previous file\n"
    NAMES = ["t.csv", "t.png", "t.gp", "panel.png", "shot.png"]

    def start(self, folder, gnuplot):
        for name in self.NAMES:
            pathlib.Path(folder, name).write_bytes(self.OLD)
        script = write_script(folder, LAUNCH + ["frame 20 50", "snapshot shot.png"])
        env = dict(os.environ, PATH=fake_gnuplot(folder, gnuplot))
        return script, env

    def assert_all_old(self, folder):
        for name in self.NAMES:
            self.assertEqual(pathlib.Path(folder, name).read_bytes(), self.OLD, name)
        self.assertEqual(leftovers(folder, self.NAMES + ["s.tws", "tools", "pid"]), [])

    def test_one_output_that_fails_keeps_every_output_as_it_was(self):
        with tempfile.TemporaryDirectory() as folder:
            script, env = self.start(folder, "cat >/dev/null\necho 'no picture today' >&2\nexit 1\n")
            result = run([script, "--timeline", "t.png", "--timeline-csv", "t.csv", "--animate", "panel.png"],
                         cwd=folder, env=env)
            self.assertEqual(result.returncode, 1)
            self.assertIn("cannot draw the timeline t.png: gnuplot failed (exit status 1)", lines(result.stderr)[-1])
            self.assert_all_old(folder)

    def test_a_signal_while_gnuplot_draws_ends_gnuplot_and_keeps_every_output(self):
        with tempfile.TemporaryDirectory() as folder:
            script, env = self.start(folder, 'echo $$ > "$(dirname "$0")/../pid"\nexec sleep 120\n')
            bench = subprocess.Popen([BENCH, "run", script, "--timeline", "t.png", "--timeline-csv", "t.csv",
                                      "--animate", "panel.png"], cwd=folder, env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                pid_file = pathlib.Path(folder, "pid")
                self.assertTrue(wait_for(lambda: pid_file.exists() and pid_file.read_text().strip()), "gnuplot ran")
                gnuplot = int(pid_file.read_text())
                bench.send_signal(signal.SIGTERM)
                bench.wait(timeout=60)
                self.assertEqual(bench.returncode, -signal.SIGTERM)
                self.assertTrue(wait_for(lambda: not alive(gnuplot), 10), "gnuplot outlived the bench")
                self.assert_all_old(folder)
            finally:
                bench.kill()
                bench.wait()

    def test_a_file_that_cannot_be_put_in_place_takes_back_those_already_there(self):
        # gnuplot draws a good picture, then the picture's folder goes away: the CSV, put
        # in place before it, is taken back.
        with tempfile.TemporaryDirectory() as folder:
            png = subprocess.run(["gnuplot", "-d", "-e", "set terminal pngcairo size 64,64; plot x"],
                                 capture_output=True, timeout=60)
            if png.returncode != 0:
                self.skipTest("gnuplot cannot draw here: " + png.stderr.decode(errors="replace"))
            pathlib.Path(folder, "good.png").write_bytes(png.stdout)
            os.mkdir(os.path.join(folder, "pictures"))
            script, env = self.start(folder, 'cat >/dev/null\nhere="$(dirname "$0")/.."\n'
                                             'cat "$here/good.png"\nrm -rf "$here/pictures"\n')
            result = run([script, "--timeline-csv", "t.csv", "--timeline", os.path.join(folder, "pictures", "t.png")],
                         cwd=folder, env=env)
            self.assertEqual(result.returncode, 1)
            self.assertIn("in place: No such file or directory", result.stderr.decode())
            self.assertEqual(pathlib.Path(folder, "t.csv").read_bytes(), self.OLD)
            self.assertEqual(pathlib.Path(folder, "shot.png").read_bytes(), self.OLD)
            self.assertEqual(leftovers(folder, self.NAMES + ["s.tws", "tools", "good.png"]), [])


class TheTimelinePicture(unittest.TestCase):
    """The picture is gnuplot's whole PNG, drawn from the run alone."""
    OLD = b"the previous picture\n"

    def test_a_picture_gnuplot_left_unfinished_is_refused(self):
        cases = [
            ("cat >/dev/null\n", "gnuplot left not a PNG picture"),
            ("cat >/dev/null\nprintf '\\211PNG\\r\\n\\032\\n\\0\\0\\0\\rIHDR\\0\\0'\n", "gnuplot left a PNG picture cut off"),
        ]
        for body, reason in cases:
            with self.subTest(reason), tempfile.TemporaryDirectory() as folder:
                pathlib.Path(folder, "t.png").write_bytes(self.OLD)
                env = dict(os.environ, PATH=fake_gnuplot(folder, body))
                result = run(["-", "--timeline", "t.png"], b"install lamp\nframe 3 50\n", cwd=folder, env=env)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(lines(result.stderr), [f"tarnwick-bench: cannot draw the timeline t.png: {reason}"])
                self.assertEqual(pathlib.Path(folder, "t.png").read_bytes(), self.OLD)
                self.assertEqual(leftovers(folder, ["t.png", "tools"]), [])

    def test_a_picture_cut_off_by_a_full_disk_keeps_the_previous_one(self):
        with full_disk(self, size_kib=256) as (folder, fill):
            pathlib.Path(folder, "t.png").write_bytes(self.OLD)
            room = pathlib.Path(folder, "room")
            room.write_bytes(b"\0" * 16384)
            fill()
            room.unlink()  # room for the gnuplot script, not for the picture
            result = run(["-", "--timeline", "t.png", "--output-dir", folder], b"install lamp\nframe 3 50\n")
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertIn("cannot draw the timeline", result.stderr.decode())
            self.assertEqual(pathlib.Path(folder, "t.png").read_bytes(), self.OLD)
            self.assertEqual(leftovers(folder, ["t.png", "filler"]), [])

    def test_no_init_file_or_environment_steers_gnuplot(self):
        cases = [
            "set output '/dev/null'",
            "set output 'elsewhere.png'",
        ]
        for init in cases:
            with self.subTest(init), tempfile.TemporaryDirectory() as folder:
                home = pathlib.Path(folder, "home")
                home.mkdir()
                (home / ".gnuplot").write_text(init + "\n")
                (home / "lib").mkdir()
                (home / "lib" / "gnuplotrc").write_text(init + "\n")
                env = dict(os.environ, HOME=str(home), GNUPLOT_LIB=str(home / "lib"), GNUTERM="dumb")
                result = run(["-", "--timeline", "t.png"], b"install lamp\nframe 3 50\n", cwd=folder, env=env)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(is_whole_png(pathlib.Path(folder, "t.png").read_bytes()))
                self.assertFalse(os.path.exists(os.path.join(folder, "elsewhere.png")))
                self.assertFalse(os.path.exists(os.path.join(home, "elsewhere.png")))

    def test_gnuplot_is_looked_up_as_the_shell_does_and_before_the_run(self):
        real = shutil.which("gnuplot")
        if real is None:
            self.skipTest("gnuplot is not installed")
        with tempfile.TemporaryDirectory() as folder:
            shadow = pathlib.Path(folder, "shadow")
            (shadow / "gnuplot").mkdir(parents=True)  # a folder named gnuplot
            plain = pathlib.Path(folder, "plain")
            plain.mkdir()
            (plain / "gnuplot").write_text("#!/bin/sh\nexit 0\n")  # not executable
            env = dict(os.environ, PATH=f"{shadow}:{plain}:{os.path.dirname(real)}")
            result = run(["-", "--timeline", "t.png"], b"install lamp\nframe 3 50\n", cwd=folder, env=env)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(is_whole_png(pathlib.Path(folder, "t.png").read_bytes()))
            env["PATH"] = f"{shadow}:{plain}"
            result = run(["-", "--timeline", "t2.png"], b"install lamp\nframe 3 50\n", cwd=folder, env=env)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(lines(result.stderr), ["tarnwick-bench: no timeline picture: gnuplot is not installed "
                                                    "(tools/install-deps installs gnuplot-nox)"])
            self.assertEqual(result.stdout, b"", "nothing ran")


class EveryWayARunEnds(unittest.TestCase):
    OLD = b"the previous file\n"

    def test_a_file_size_limit_fails_the_write_with_its_reason(self):
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (256 * 1024, 256 * 1024))
        with tempfile.TemporaryDirectory() as folder:
            pathlib.Path(folder, "track.wav").write_bytes(self.OLD)
            result = subprocess.run([BENCH, "run", "-", "--sound-track", "track.wav"],
                                    input=("\n".join(LAUNCH + ["frame 400 50"]) + "\n").encode(), capture_output=True,
                                    cwd=folder, preexec_fn=limit, timeout=120)
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertEqual(lines(result.stderr)[-1], "tarnwick-bench: cannot write the sound track track.wav: "
                                                       "File too large")
            self.assertEqual(pathlib.Path(folder, "track.wav").read_bytes(), self.OLD)
            self.assertEqual(leftovers(folder, ["track.wav"]), [])

    def test_every_signal_that_ends_the_bench_removes_its_temporaries_and_ends_it(self):
        def no_core():
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        signals = [signal.SIGILL, signal.SIGTRAP, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGXCPU,
                   signal.SIGPROF, signal.SIGSYS, signal.SIGVTALRM, signal.SIGRTMIN + 3,
                   signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE]  # these three sent from outside, not faults
        for number in signals:
            with self.subTest(signal.Signals(number).name if number in signal.Signals._value2member_map_ else number), \
                    tempfile.TemporaryDirectory() as folder:
                out = pathlib.Path(folder, "out")
                out.mkdir()
                pathlib.Path(out, "panel.png").write_bytes(self.OLD)
                script = write_script(folder, LAUNCH + ["frame 100000 50"])
                bench = subprocess.Popen([BENCH, "run", script, "--output-dir", "out/more", "--animate", "../panel.png",
                                          "--fps", "100"], cwd=folder, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, preexec_fn=no_core)
                try:
                    self.assertTrue(wait_for(lambda: leftovers(out, ["panel.png", "more"])), "no temporary file")
                    bench.send_signal(number)
                    bench.wait(timeout=20)
                    self.assertEqual(bench.returncode, -number)
                finally:
                    bench.kill()
                    bench.wait()
                self.assertEqual(pathlib.Path(out, "panel.png").read_bytes(), self.OLD)
                self.assertEqual(os.listdir(out), ["panel.png"], "no temporary, and no folder made for the run")

    def test_a_fault_of_the_program_removes_the_temporaries_and_still_crashes(self):
        # A library loaded into the bench faults, as a crashing module would, once the
        # test says so: an invalid instruction (formerly left its temporaries) and a bad
        # address. The fault then ends the bench as it always did: by its signal, or
        # through the sanitizer's report.
        cc = shutil.which("cc")
        if cc is None:
            self.skipTest("no C compiler to build the faulting library")
        source = r'''
            #include <pthread.h>
            #include <stdlib.h>
            #include <unistd.h>
            static void* fault_later(void* unused) {
                const char* go = getenv("FAULT_WHEN");
                while (access(go, F_OK) != 0) usleep(10000);
                if (getenv("FAULT_ILL")) __builtin_trap();
                *(volatile int*)0 = 1;
                return unused;
            }
            __attribute__((constructor)) static void start(void) {
                pthread_t thread;
                if (getenv("FAULT_WHEN")) pthread_create(&thread, 0, fault_later, 0);
            }
        '''
        with tempfile.TemporaryDirectory() as build:
            library = os.path.join(build, "fault.so")
            pathlib.Path(build, "fault.c").write_text(source)
            subprocess.run([cc, "-shared", "-fPIC", "-O1", "-o", library, os.path.join(build, "fault.c"), "-lpthread"],
                           check=True, timeout=120)
            for kind, number in [("FAULT_ILL", signal.SIGILL), ("FAULT_SEGV", signal.SIGSEGV)]:
                with self.subTest(kind), tempfile.TemporaryDirectory() as folder:
                    pathlib.Path(folder, "panel.png").write_bytes(self.OLD)
                    script = write_script(folder, LAUNCH + ["frame 100000 50"])
                    go = os.path.join(build, "go")
                    env = dict(os.environ, LD_PRELOAD=library, FAULT_WHEN=go, **{kind: "1"},
                               ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
                    bench = subprocess.Popen([BENCH, "run", script, "--animate", "panel.png", "--fps", "100"],
                                             cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                             preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
                    try:
                        self.assertTrue(wait_for(lambda: leftovers(folder, ["panel.png", "s.tws"])), "no temporary")
                        pathlib.Path(go).touch()
                        bench.wait(timeout=60)
                    finally:
                        bench.kill()
                        bench.wait()
                        os.unlink(go)
                    if os.environ.get("TARNWICK_SANITIZED"):
                        self.assertNotEqual(bench.returncode, 0)
                    else:
                        self.assertEqual(bench.returncode, -number)
                    self.assertEqual(pathlib.Path(folder, "panel.png").read_bytes(), self.OLD)
                    self.assertEqual(leftovers(folder, ["panel.png", "s.tws"]), [])

    def test_help_that_cannot_be_written_is_an_error(self):
        with open("/dev/full", "wb") as full:
            result = subprocess.run([BENCH, "run", "--help"], stdout=full, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(lines(result.stderr), ["tarnwick-bench: cannot write the help to standard output: "
                                                "No space left on device"])

    def test_a_closed_standard_input_is_no_script(self):
        result = subprocess.run(f"exec '{BENCH}' run - <&-", shell=True, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(lines(result.stderr), ["tarnwick-bench: cannot read the script -: Bad file descriptor"])
        self.assertEqual(result.stdout, b"")


class TheOutputFolder(unittest.TestCase):
    def test_no_folder_is_left_by_a_failed_or_refused_run_or_made_for_nothing(self):
        cases = [
            (["--timeline-csv", "t.csv"], ["frame 1 nonsense"], 2),                      # a script error
            (["--timeline-csv", "t.csv", "--sound-track", "t.csv"], [], 1),              # refused
            (["--timeline-csv", "t.csv", "--module", "no-such-module.so"], [], 1),       # the module refused
            (["--timeline-csv", "{folder}/t.csv", "--animate", "{folder}/a.png"], [], 0),  # nothing goes into it
            ([], ["snapshot {folder}/s.png"], 0),
        ]
        for args, more, status in cases:
            with self.subTest(args + more), tempfile.TemporaryDirectory() as folder:
                script = "\n".join(LAUNCH + ["frame 5 50"] + [line.format(folder=folder) for line in more]) + "\n"
                result = run(["-", "--output-dir", "a/b/c", *[arg.format(folder=folder) for arg in args]],
                             script.encode(), cwd=folder)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertFalse(os.path.exists(os.path.join(folder, "a")))

    def test_an_output_folder_that_cannot_be_made_is_refused_before_the_run(self):
        with tempfile.TemporaryDirectory() as folder:
            pathlib.Path(folder, "file").write_text("a file\n")
            result = run(["-", "--output-dir", "file/sub", "--timeline-csv", "t.csv"], b"install lamp\nframe 3 50\n",
                         cwd=folder)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(lines(result.stderr), ["tarnwick-bench: cannot make the output folder file/sub: "
                                                    "Not a directory"])
            self.assertEqual(result.stdout, b"", "nothing ran")
            self.assertEqual(sorted(os.listdir(folder)), ["file"])


class BoundedTimeAndMemory(unittest.TestCase):
    def assert_memory_below(self, peak, limit):
        if os.environ.get("TARNWICK_SANITIZED"):
            self.skipTest("a sanitized build: its memory is the sanitizers'")
        self.assertLess(peak, limit)

    # A hang shows as a timeout of the run; how fast it is, is the benchmark's business.
    def test_a_frame_of_years_with_the_model_on_ends(self):
        for script in (["model winch", "frame 1 1000000000000000"],
                       LAUNCH + ["frame 1 1000000000000000", "frame 2 50"]):
            with self.subTest(script[-1]):
                result = run(["-"], ("\n".join(script) + "\n").encode(), timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_lone_click_near_the_end_of_the_longest_track_costs_little_memory(self):
        with tempfile.TemporaryDirectory() as folder:
            script = write_script(folder, ["var 60 1", "install switch lamp", "frame", "wait 899000",
                                           "click switch 10 10", "frame 1 40", "wait 5000"])
            status, peak = peak_memory([script, "--sound-track", "track.wav"], folder)
            self.assertEqual(status, 0)
            # It still spans the whole quarter of an hour.
            self.assertEqual(os.path.getsize(os.path.join(folder, "track.wav")), 44 + 15 * 60 * 44100 * 4)
            self.assert_memory_below(peak, 64 * MIB)

    def test_ten_thousand_frames_with_every_media_option_stay_within_128_mib(self):
        with tempfile.TemporaryDirectory() as folder:
            script = write_script(folder, LAUNCH + ["frame 9940 50"])
            status, peak = peak_memory([script, "--animate", "panel.png", "--fps", "100", "--sound-track", "track.wav",
                                        "--timeline", "t.png", "--timeline-csv", "t.csv"], folder)
            self.assertEqual(status, 0)
            self.assertEqual(leftovers(folder, ["s.tws", "panel.png", "track.wav", "t.png", "t.gp", "t.csv"]), [])
            self.assert_memory_below(peak, 128 * MIB)

    def test_a_line_of_gauges_past_the_canvas_costs_no_memory(self):
        with tempfile.TemporaryDirectory() as folder:
            script = write_script(folder, ["install " + " ".join(["setup"] * 4000), "frame 3 50", "snapshot s.png"])
            status, peak = peak_memory([script, "--animate", "panel.png", "--fps", "100"], folder)
            self.assertEqual(status, 0)
            self.assertTrue(is_whole_png(pathlib.Path(folder, "s.png").read_bytes()))
            self.assert_memory_below(peak, 128 * MIB)

    def test_running_out_of_memory_is_a_clean_failure(self):
        if os.environ.get("TARNWICK_SANITIZED"):
            self.skipTest("a sanitized build: its memory is the sanitizers'")

        def limit():
            resource.setrlimit(resource.RLIMIT_DATA, (16 * MIB, 16 * MIB))
        with tempfile.TemporaryDirectory() as folder:
            script = write_script(folder, ["install " + " ".join(["setup"] * 4000), "frame 3 50", "snapshot s.png"])
            result = subprocess.run([BENCH, "run", script, "--animate", "panel.png"], cwd=folder, capture_output=True,
                                    preexec_fn=limit, timeout=120)
            self.assertEqual(result.returncode, 1)
            self.assertEqual(lines(result.stderr), ["tarnwick-bench: out of memory"])
            self.assertEqual(leftovers(folder, ["s.tws"]), [])

    def test_a_million_frames_with_every_media_option_stay_within_128_mib(self):
        # gnuplot's memory counts too: it is given only the rows the picture can show.
        if os.environ.get("TARNWICK_SANITIZED"):
            self.skipTest("a sanitized build: its memory is the sanitizers'")
        with tempfile.TemporaryDirectory() as folder:
            script = write_script(folder, LAUNCH + ["frame 1000000 50"])
            status, peak = peak_memory([script, "--animate", "panel.png", "--fps", "100", "--sound-track", "track.wav",
                                        "--timeline", "t.png", "--timeline-csv", "t.csv"], folder)
            self.assertEqual(status, 0)
            with open(os.path.join(folder, "t.csv"), "rb") as csv:
                self.assertEqual(sum(1 for _ in csv), 1 + 60 + 1000000, "the CSV keeps every row")
            self.assertTrue(is_whole_png(pathlib.Path(folder, "t.png").read_bytes()))
            self.assert_memory_below(peak, 128 * MIB)

    def test_the_recording_limit_is_mentioned_only_when_recording(self):
        script = b"install lamp\nframe 2 600000\n"
        with tempfile.TemporaryDirectory() as folder:
            plain = run(["-"], script, cwd=folder)
            self.assertEqual((plain.returncode, plain.stderr), (0, b""))
            recorded = run(["-", "--sound-track", "t.wav"], script, cwd=folder)
            self.assertEqual(lines(recorded.stderr), ["tarnwick-bench: the recording stops at 15 minutes"])


if __name__ == "__main__":
    BENCH = os.path.abspath(sys.argv.pop(1))
    unittest.main()
