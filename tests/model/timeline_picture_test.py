#!/usr/bin/python3
"""The timeline's picture as gnuplot draws it.

    timeline_picture_test.py BENCH DEMO.tws

- A launch aborted on the ground (nothing rises above 0) is drawn without a word from
  gnuplot on standard error.
- The demo's picture, drawn again from its kept gnuplot script as SVG, has a key for the
  lamp band naming each colour, and no two burst names overlap (the release and the end
  pair come one frame apart).
"""
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

BENCH = DEMO = None
GROUND_ABORT = """install switch lamp setup display
model winch
frame 60 50
click switch 10 10
frame 20 50
click switch 10 50
frame 40 50
"""


def run_bench(script, out, name):
    return subprocess.run([BENCH, "run", script, "--output-dir", out, "--timeline", name],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


class TimelinePicture(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.out = pathlib.Path(self.scratch.name)

    def tearDown(self):
        self.scratch.cleanup()

    def test_launch_aborted_on_the_ground_draws_without_warnings(self):
        script = self.out / "abort.tws"
        script.write_text(GROUND_ABORT)
        run = run_bench(script, self.out, "abort.png")
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        self.assertTrue((self.out / "abort.png").read_bytes().startswith(b"\x89PNG"))

    def test_lamp_key_and_burst_names_apart(self):
        run = run_bench(DEMO, self.out, "demo.png")
        self.assertEqual((run.returncode, run.stderr), (0, ""))
        gp = (self.out / "demo.gp").read_text()
        gp, changed = re.subn(r"^set terminal pngcairo .*$", "set terminal svg size 1200,900 font 'DejaVu Sans,10'",
                              gp, flags=re.M)
        self.assertEqual(changed, 1)
        svg = subprocess.run(["gnuplot"], input=gp, stdout=subprocess.PIPE, check=True, text=True).stdout

        texts = re.findall(r'<g transform="translate\(([-\d.]+),([-\d.]+)\)"[^>]*font-size="([\d.]+)"[^>]*'
                           r'text-anchor="start">\s*<text><tspan[^>]*>([^<]*)</tspan>', svg)
        titles = re.findall(r"<title>([^<]*)</title>", svg)
        for entry in ("green: ready", "yellow: pull", "red: release", "olive: dark"):
            self.assertIn(entry, titles)

        # Each burst name's box, from its anchor at the left of its baseline.
        names = [(float(x), float(y), float(size), text) for x, y, size, text in texts
                 if text in ("start", "release", "end pair", "abort")]
        self.assertEqual(sorted(text for *_, text in names), ["end pair", "end pair", "release", "start"])
        boxes = [(x, y - size, x + 0.6 * size * len(text), y, text) for x, y, size, text in names]
        for i, a in enumerate(boxes):
            for b in boxes[i + 1:]:
                apart = a[2] <= b[0] or b[2] <= a[0] or a[3] <= b[1] or b[3] <= a[1]
                self.assertTrue(apart, f"'{a[4]}' and '{b[4]}' overlap: {a[:4]} {b[:4]}")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    BENCH, DEMO = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:])
