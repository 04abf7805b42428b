#!/usr/bin/python3
"""The release package as a pilot gets it.

    package_test.py PACKAGE_TOOL BENCH GAU VERSION

Builds the package twice with tools/package from the built BENCH and GAU (the file
tools/build-gau makes) and checks: the same bytes both times, named for VERSION; its
files; the .gau byte for byte; the checksums; the guide self-contained, with each picture
the bench makes of docs/guide/phases.tws today; and that those pictures show the phases the
guide names them after, read from the bench's own trace.
"""
import base64
import hashlib
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
PHASES = ROOT / "docs" / "guide" / "phases.tws"
TOOL = BENCH = GAU = VERSION = None


def build_package(out):
    subprocess.run([TOOL, "--gau", GAU, "--bench", BENCH, "--out", out], check=True,
                   stdout=subprocess.DEVNULL)
    return pathlib.Path(out) / f"tarnwick-{VERSION}.zip"


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        scratch = pathlib.Path(cls.scratch.name)
        cls.zips = [build_package(scratch / name) for name in ("first", "second")]
        cls.archive = zipfile.ZipFile(cls.zips[0])
        cls.html = cls.archive.read("tarnwick.html").decode("utf-8")
        # What the bench makes of the phases today, and its trace.
        cls.pictures_dir = scratch / "pictures"
        run = subprocess.run([BENCH, "run", PHASES, "--output-dir", cls.pictures_dir],
                             stdout=subprocess.PIPE, check=True, text=True)
        cls.trace = run.stdout

    @classmethod
    def tearDownClass(cls):
        cls.archive.close()
        cls.scratch.cleanup()

    def test_reproducible(self):
        self.assertEqual([path.name for path in self.zips], [f"tarnwick-{VERSION}.zip"] * 2)
        self.assertEqual(self.zips[0].read_bytes(), self.zips[1].read_bytes())
        for info in self.archive.infolist():
            self.assertEqual((info.date_time, info.external_attr >> 16), ((1980, 1, 1, 0, 0, 0), 0o100644),
                             info.filename)

    def test_files(self):
        self.assertEqual(self.archive.namelist(), ["LICENSE", "SHA256SUMS", "tarnwick.gau", "tarnwick.html"])
        self.assertIsNone(self.archive.testzip())
        self.assertEqual(self.archive.read("tarnwick.gau"), pathlib.Path(GAU).read_bytes())
        self.assertEqual(self.archive.read("LICENSE"), (ROOT / "LICENSE").read_bytes())
        self.assertTrue(self.archive.read("LICENSE").startswith(b"MIT License\n"))

    def test_checksums(self):
        lines = self.archive.read("SHA256SUMS").decode().splitlines()
        sums = dict(reversed(re.fullmatch(r"([0-9a-f]{64})  (\S+)", line).groups()) for line in lines)
        self.assertEqual(sorted(sums), ["LICENSE", "tarnwick.gau", "tarnwick.html"])
        for name, digest in sums.items():
            self.assertEqual(hashlib.sha256(self.archive.read(name)).hexdigest(), digest, name)

    def test_guide_self_contained(self):
        self.assertIn(f"<title>Tarnwick {VERSION}:", self.html)
        self.assertNotIn("@VERSION@", self.html)
        for reference in re.findall(r'(?:src|href)\s*=\s*"([^"]*)"', self.html):
            self.assertTrue(reference.startswith(("data:", "#")), reference[:80])
        self.assertNotIn("url(", self.html)

    def test_pictures_are_the_bench_s_current_ones(self):
        embedded = {base64.b64decode(data)
                    for data in re.findall(r'<img src="data:image/png;base64,([A-Za-z0-9+/=]+)"', self.html)}
        made = {path.name: path.read_bytes() for path in self.pictures_dir.glob("*.png")}
        self.assertEqual(sorted(made), ["pull-warning.png", "pull.png", "ready.png", "release.png", "tail.png"])
        self.assertEqual(len(set(made.values())), len(made), "two phases give the same picture")
        self.assertEqual(embedded, set(made.values()))

    def test_pictures_show_their_phases(self):
        # The last frame before each snapshot, as the trace tells it: the lamp's and the
        # lever's pictures, the warning tone and the release sound, display lines 1 and 2.
        expected = {  # lamp, lever, warning tone, release sound, throttle or mixture open (lines 1, 2)
            "ready.png": ("3", "0", False, False, False),
            "pull-warning.png": ("1", "1", True, False, True),
            "pull.png": ("1", "1", False, False, True),
            "release.png": ("2", "1", False, True, True),
            "tail.png": ("2", "1", False, False, False),
        }
        lines = self.trace.splitlines()
        seen = {}
        for at, line in enumerate(lines):
            match = re.fullmatch(r"> snapshot (\S+)", line)
            if not match:
                continue
            frame_ends = [i for i in range(at) if lines[i].startswith("text display 8 ")]
            frame = lines[frame_ends[-2] + 1:at]
            last = {kind: value for kind, value in
                    (re.fullmatch(r"icon (\w+) (\S+)", l).groups() for l in frame if l.startswith("icon "))}
            levers = [re.fullmatch(r'text display [12] "\s*(\S+)" .*', l).group(1)
                     for l in frame if l.startswith(("text display 1 ", "text display 2 "))]
            seen[match.group(1)] = (last["lamp"], last["switch"],
                                    any(l.startswith("sound play 0x1600") for l in frame),
                                    any(l.startswith("sound play 0x1500") for l in frame),
                                    levers != ["0", "0"])
        self.assertEqual(seen, expected)


if __name__ == "__main__":
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    TOOL, BENCH, GAU, VERSION = sys.argv[1:5]
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[5:])
