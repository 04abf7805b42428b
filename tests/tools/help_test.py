#!/usr/bin/python3
"""tools/demo -h and --help print its usage and exit 0 without building or flying
anything; an argument it does not know is exit status 2 with the usage.

    demo_help_test.py
"""
import os
import pathlib
import signal
import subprocess
import tempfile
import unittest

DEMO = pathlib.Path(__file__).resolve().parents[2] / "tools" / "demo"


class DemoHelp(unittest.TestCase):
    def run_demo(self, argument, folder):
        env = dict(os.environ, TARNWICK_BUILD_DIR=str(folder / "build"), TARNWICK_DEMO_OUT=str(folder / "out"))
        # In a group of its own: a demo that builds after all is ended whole, compilers too.
        demo = subprocess.Popen([DEMO, argument], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, start_new_session=True)
        try:
            out, err = demo.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(demo.pid, signal.SIGKILL)
            demo.communicate()
            self.fail(f"tools/demo {argument} still ran after 30 s")
        return subprocess.CompletedProcess(demo.args, demo.returncode, out, err)

    def test_help_builds_nothing(self):
        for argument in ("-h", "--help"):
            with self.subTest(argument), tempfile.TemporaryDirectory() as folder:
                folder = pathlib.Path(folder)
                done = self.run_demo(argument, folder)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(done.stdout.startswith("usage: tools/demo"), done.stdout)
                self.assertIn("TARNWICK_BUILD_DIR", done.stdout)
                self.assertEqual(done.stderr, "")
                self.assertEqual(list(folder.iterdir()), [], "it built or flew something")

    def test_an_unknown_argument_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            folder = pathlib.Path(folder)
            done = self.run_demo("--fly", folder)
            self.assertEqual(done.returncode, 2)
            self.assertTrue(done.stderr.startswith("demo: unknown argument '--fly'\nusage: tools/demo"), done.stderr)
            self.assertEqual(list(folder.iterdir()), [])


if __name__ == "__main__":
    unittest.main()
