#!/usr/bin/python3
"""`tools/web run` ends as the native bench ends, each case run through both:

- its output files and the folder it made get the native bench's modes, under more
  than one umask;
- a script read from /dev/stdin on a pipe runs;
- a reader slower than the bench gets the whole trace;
- a reader that goes away ends it by SIGPIPE;
- a missing module is said in one line;
- a signal while it runs removes its hidden temporary and the folder it made, and the
  process ends by that signal (SIGUSR1 too, which node would take for its inspector);
- a signal ignored when it starts (SIGHUP under nohup) stays ignored.

usage: web_run_test.py NATIVE_BENCH TOOLS_WEB WEB_BUILD
"""
import os
import pathlib
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

NATIVE = TOOLS_WEB = None
ENV = None
START = "install switch lamp setup display\nmodel winch\n"
SHORT = START + "frame 200 50\n"
# Long enough to be running when the signal comes, natively too.
LONG = START + "frame 100000000 50\n"


def benches():
    return (("native", [NATIVE]), ("web", [TOOLS_WEB]))


class WebRunTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="tarnwick-web-run-"))

    def tearDown(self):
        shutil.rmtree(self.folder)

    def script(self, name, text):
        (self.folder / name).write_text(text)
        return name

    def run_bench(self, command, arguments, **options):
        return subprocess.run(command + ["run"] + arguments, cwd=self.folder, env=ENV, capture_output=True,
                              timeout=300, **options)

    def test_outputs_get_the_native_modes(self):
        script = self.script("short.tws", SHORT)
        for umask in (0o022, 0o077, 0o002):
            modes = {}
            for name, command in benches():
                made = f"{name}-{umask:o}"
                result = self.run_bench(command, [script, "--output-dir", made, "--timeline-csv", "t.csv"],
                                        preexec_fn=lambda: os.umask(umask))
                self.assertEqual(result.returncode, 0, result.stderr)
                modes[name] = [stat.S_IMODE((self.folder / path).stat().st_mode) for path in (made, made + "/t.csv")]
            with self.subTest(umask=oct(umask)):
                self.assertEqual(modes["web"], modes["native"])
                self.assertEqual(modes["native"][1], 0o666 & ~umask)

    def test_a_script_on_a_pipe(self):
        results = {}
        for name, command in benches():
            results[name] = self.run_bench(command, ["/dev/stdin"], input=SHORT.encode())
        self.assertEqual(results["native"].returncode, 0, results["native"].stderr)
        self.assertEqual((results["web"].returncode, results["web"].stderr), (0, b""))
        self.assertEqual(results["web"].stdout, results["native"].stdout)

    def test_a_slow_reader(self):
        # More trace than a pipe holds, read only once the bench has had to wait.
        script = self.script("medium.tws", START + "frame 3000 50\n")
        traces = {}
        for name, command in benches():
            with self.subTest(bench=name):
                process = subprocess.Popen(command + ["run", script], cwd=self.folder, env=ENV,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                time.sleep(3)
                traces[name], errors = process.communicate(timeout=300)
                self.assertEqual((process.returncode, errors), (0, b""))
        self.assertGreater(len(traces["native"]), 1 << 17)
        self.assertEqual(traces["web"], traces["native"])

    def test_a_reader_that_goes_away(self):
        script = self.script("long.tws", LONG)
        for name, command in benches():
            with self.subTest(bench=name):
                process = subprocess.Popen(command + ["run", script], cwd=self.folder, env=ENV,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                process.stdout.read(100)
                process.stdout.close()
                self.assertEqual(process.wait(timeout=300), -signal.SIGPIPE)
                self.assertEqual(process.stderr.read(), b"")
                process.stderr.close()

    def test_a_missing_module_in_one_line(self):
        script = self.script("short.tws", SHORT)
        messages = {name: self.run_bench(command, [script, "--module", "no-such-module"])
                    for name, command in benches()}
        for name, result in messages.items():
            with self.subTest(bench=name):
                self.assertEqual(result.returncode, 1)
                self.assertTrue(result.stderr.startswith(b"tarnwick-bench: cannot load the module no-such-module: "))
                self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)

    def test_a_signal_removes_the_temporary_and_the_folder(self):
        script = self.script("long.tws", LONG)
        # SIGUSR1 too, which node keeps for its inspector: the run still ends by it.
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGUSR1):
            for name, command in benches():
                with self.subTest(bench=name, signal=number.name):
                    made = self.folder / f"{name}-{number.name}"
                    process = subprocess.Popen(command + ["run", script, "--output-dir", made.name,
                                                          "--timeline-csv", "t.csv"],
                                               cwd=self.folder, env=ENV, stdout=subprocess.DEVNULL)
                    self.wait_for_temporary(made, process)
                    process.send_signal(number)
                    self.assertEqual(process.wait(timeout=60), -number)
                    self.assertFalse(made.exists(), f"{made.name} left: {list(made.iterdir()) if made.exists() else ''}")

    def test_a_signal_ignored_at_the_start_stays_ignored(self):
        # As under nohup: SIGHUP, ignored when the run starts and then sent to its whole
        # process group, leaves it running; SIGTERM then ends it.
        script = self.script("long.tws", LONG)
        for name, command in benches():
            with self.subTest(bench=name):
                made = self.folder / f"{name}-nohup"
                process = subprocess.Popen(command + ["run", script, "--output-dir", made.name, "--timeline-csv", "t.csv"],
                                           cwd=self.folder, env=ENV, stdout=subprocess.DEVNULL, start_new_session=True,
                                           preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
                self.wait_for_temporary(made, process)
                os.killpg(process.pid, signal.SIGHUP)
                with self.assertRaises(subprocess.TimeoutExpired, msg="ended by the ignored SIGHUP"):
                    process.wait(timeout=3)
                os.killpg(process.pid, signal.SIGTERM)
                self.assertEqual(process.wait(timeout=60), -signal.SIGTERM)
                self.assertFalse(made.exists())

    def wait_for_temporary(self, made, process):
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            if made.is_dir() and any(path.name.startswith(".t.csv.") for path in made.iterdir()):
                return
            if process.poll() is not None:
                self.fail(f"the run ended ({process.returncode}) before its temporary file was made")
            time.sleep(0.02)
        process.kill()
        self.fail("no temporary file within 120 s")


def main(argv):
    global NATIVE, TOOLS_WEB, ENV
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    NATIVE = str(pathlib.Path(argv[1]).resolve())
    TOOLS_WEB = str(pathlib.Path(argv[2]).resolve())
    ENV = dict(os.environ, TARNWICK_WEB_BUILD_DIR=str(pathlib.Path(argv[3]).resolve()), TARNWICK_WEB_NO_BUILD="1")
    suite = unittest.TestLoader().loadTestsFromTestCase(WebRunTest)
    return 0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
