#!/usr/bin/python3
"""tools/demo onto a full disk: the bench writes every file of the demo, its trace and
its still too, so the previous run's files stay whole, no hidden file stays beside them,
and the message names a file of the demo with the disk's reason.

    demo_full_disk_test.py BUILD_DIR

BUILD_DIR is a configured build with the bench built (the demo builds only what changed).
The full disk is a small tmpfs and needs root; without it the test is skipped.
"""
import os
import pathlib
import subprocess
import sys
import unittest

from tarnwick_tests.disks import full_disk

DEMO = pathlib.Path(__file__).resolve().parents[2] / "tools" / "demo"
BUILD = None
FILES = ["trace.txt", "mid-launch.png", "panel.png", "sound.wav", "timeline.png", "timeline.csv", "timeline.gp"]
OLD = b"the previous run's file\n"


class DemoOnAFullDisk(unittest.TestCase):
    def test_the_previous_runs_files_stay_whole(self):
        with full_disk(self, size_kib=256) as (folder, fill):
            out = pathlib.Path(folder, "out")
            out.mkdir()
            for name in FILES:
                (out / name).write_bytes(OLD)
            fill()
            env = dict(os.environ, TARNWICK_BUILD_DIR=BUILD, TARNWICK_DEMO_OUT=str(out), TARNWICK_JOBS="2")
            done = subprocess.run([str(DEMO)], env=env, capture_output=True, text=True, timeout=600)
            self.assertNotEqual(done.returncode, 0, done.stdout)
            said = [line for line in done.stderr.splitlines() if line.startswith("tarnwick-bench: ")]
            self.assertEqual(len(said), 1, done.stderr)
            self.assertIn("No space left on device", said[0])
            self.assertTrue(any(f"{out}/{name}" in said[0] for name in FILES), said[0])
            self.assertNotIn("standard output", said[0])
            self.assertEqual({name: (out / name).read_bytes() for name in FILES}, {name: OLD for name in FILES})
            self.assertEqual(sorted(os.listdir(out)), sorted(FILES))


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
