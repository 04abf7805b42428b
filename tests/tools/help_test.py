#!/usr/bin/python3
"""The tools' command lines:

- tools/demo and tools/test, with -h or --help, print their usage and exit 0 without
  building or flying anything; an argument they do not know is exit status 2 with the
  usage;
- tools/test runs every leg even when one before it fails, keeps ctest's own closing
  lines, ends with a summary naming each leg's result, and exits 1; -R reaches ctest.

    help_test.py
"""
import os
import pathlib
import shutil
import signal
import subprocess
import tempfile
import textwrap
import unittest

TOOLS = pathlib.Path(__file__).resolve().parents[2] / "tools"


def run_tool(test, command, env=None, seconds=60):
    # In a group of its own: a tool that builds after all is ended whole, compilers too.
    tool = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, start_new_session=True)
    try:
        out, err = tool.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        os.killpg(tool.pid, signal.SIGKILL)
        tool.communicate()
        test.fail(f"{command} still ran after {seconds} s")
    return subprocess.CompletedProcess(command, tool.returncode, out, err)


class Help(unittest.TestCase):
    def run_copy(self, tool, argument, folder):
        """The tool copied into an empty tree of its own: whatever it builds lands there."""
        (folder / "tools").mkdir()
        shutil.copy(TOOLS / tool, folder / "tools" / tool)
        env = dict(os.environ, TARNWICK_BUILD_DIR=str(folder / "build"), TARNWICK_DEMO_OUT=str(folder / "out"))
        return run_tool(self, [str(folder / "tools" / tool), argument], env)

    def test_help_builds_nothing(self):
        for tool, mentions in (("demo", "TARNWICK_BUILD_DIR"), ("test", "quick")):
            for argument in ("-h", "--help"):
                with self.subTest(tool=tool, argument=argument), tempfile.TemporaryDirectory() as folder:
                    folder = pathlib.Path(folder)
                    done = self.run_copy(tool, argument, folder)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertTrue(done.stdout.startswith(f"usage: tools/{tool}"), done.stdout)
                    self.assertIn(mentions, done.stdout)
                    self.assertEqual(done.stderr, "")
                    self.assertEqual(list(folder.iterdir()), [folder / "tools"], "it built or flew something")

    def test_an_unknown_argument_is_refused(self):
        for tool, argument, message in (("demo", "--fly", "demo: unknown argument '--fly'\n"),
                                        ("test", "--fly", "tools/test: unknown argument '--fly'\n"),
                                        ("test", "-R", "tools/test: -R needs a PATTERN\n")):
            with self.subTest(tool=tool, argument=argument), tempfile.TemporaryDirectory() as folder:
                folder = pathlib.Path(folder)
                done = self.run_copy(tool, argument, folder)
                self.assertEqual(done.returncode, 2)
                self.assertTrue(done.stderr.startswith(message), done.stderr)
                self.assertEqual(list(folder.iterdir()), [folder / "tools"])


# A tree for tools/test to run: its presets' names, and a project whose tests pass or
# fail as the preset's FAIL says.
PRESETS = """{
  "version": 6,
  "configurePresets": [
    {"name": "default", "binaryDir": "${sourceDir}/build", "cacheVariables": {"FAIL": "ON"}},
    {"name": "asan", "binaryDir": "${sourceDir}/build-asan", "cacheVariables": {"FAIL": "OFF"}},
    {"name": "quick", "binaryDir": "${sourceDir}/build-quick", "cacheVariables": {"FAIL": "OFF"}}
  ],
  "buildPresets": [{"name": "default", "configurePreset": "default"},
                   {"name": "asan", "configurePreset": "asan"},
                   {"name": "quick", "configurePreset": "quick"}],
  "testPresets": [{"name": "default", "configurePreset": "default"},
                  {"name": "asan", "configurePreset": "asan"},
                  {"name": "quick", "configurePreset": "quick"}]
}
"""
PROJECT = """\
cmake_minimum_required(VERSION 3.25)
project(legs NONE)
enable_testing()
add_test(NAME kept COMMAND true)
add_test(NAME other COMMAND true)
if(FAIL)
  add_test(NAME broken COMMAND false)
endif()
"""


class Legs(unittest.TestCase):
    def run_test_tool(self, *arguments):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        (self.folder / "tools").mkdir()
        shutil.copy(TOOLS / "test", self.folder / "tools" / "test")
        stub = self.folder / "tools" / "install-deps"
        stub.write_text("#!/bin/sh\nexit 0\n")
        stub.chmod(0o755)
        (self.folder / "CMakePresets.json").write_text(PRESETS)
        (self.folder / "CMakeLists.txt").write_text(PROJECT)
        return run_tool(self, [str(self.folder / "tools" / "test"), *arguments], dict(os.environ, TARNWICK_JOBS="2"))

    def test_a_failing_leg_leaves_the_next_run_and_reported(self):
        done = self.run_test_tool()
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        # ctest's closing lines, which CI reads, are kept.
        self.assertIn("67% tests passed, 1 tests failed out of 3", done.stdout)
        self.assertIn("100% tests passed, 0 tests failed out of 2", done.stdout)
        self.assertTrue(done.stdout.endswith(textwrap.dedent("""
            tools/test: summary
              native: FAILED (tests)
              sanitizers: passed
            """)), done.stdout[-400:])

    def test_quick_runs_one_leg_and_passes_the_pattern(self):
        done = self.run_test_tool("quick", "-R", "^kept$")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("100% tests passed, 0 tests failed out of 1", done.stdout)
        self.assertTrue(done.stdout.endswith("tools/test: summary\n  native: passed\n"), done.stdout[-400:])
        self.assertEqual(sorted(p.name for p in self.folder.iterdir() if p.name.startswith("build")),
                         ["build-quick"])


if __name__ == "__main__":
    unittest.main()
