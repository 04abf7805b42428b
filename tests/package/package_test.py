#!/usr/bin/python3
"""The release package as a pilot gets it, and the tool that makes it.

    package_test.py PACKAGE_TOOL BENCH GAU FSSOUND VERSION

Builds the package twice with tools/package from the built BENCH, GAU and FSSOUND (the
files tools/build-gau makes) and checks: the same bytes both times, named for VERSION; its
files; the .gau and the DLL byte for byte; the checksums; the guide, whose every link is a
part of itself or a file beside it, with each picture the bench makes of
docs/guide/phases.tws today as a PNG file beside it; that those pictures show the phases
the guide names them after, read from the bench's own trace; the readme; and the
repository's copy of the guide, whose pictures are committed beside it. And the tool: a
relative --bench, a missing bench and a full disk each end in one line and exit status 1;
ended by any signal that ends a process by default (but a fault's) it ends the bench it
started and leaves no scratch folder or partial zip behind.
"""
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
import zipfile

from tarnwick_tests.disks import full_disk
from tarnwick_tests.geometry import GEOMETRY

ROOT = pathlib.Path(__file__).resolve().parents[2]
PHASES = ROOT / "docs" / "guide" / "phases.tws"
GUIDE_DIR = ROOT / "docs" / "guide"
TOOL = BENCH = GAU = FSSOUND = VERSION = None
PICTURES = ["pull-warning.png", "pull.png", "ready.png", "release.png", "tail.png"]
SUMS = {"MD5SUMS": hashlib.md5, "SHA1SUMS": hashlib.sha1, "SHA256SUMS": hashlib.sha256}


def built(gau=None, bench=None):
    """The tool's arguments for built files: --gau, --fssound and --bench."""
    return ["--gau", str(gau or GAU), "--fssound", FSSOUND, "--bench", str(bench or BENCH)]


def build_package(out):
    subprocess.run([TOOL, *built(), "--out", out], check=True,
                   stdout=subprocess.DEVNULL)
    return pathlib.Path(out) / f"tarnwick-{VERSION}.zip"


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        scratch = pathlib.Path(cls.scratch.name)
        cls.zips = [build_package(scratch / name) for name in ("first", "second")]
        cls.archive = zipfile.ZipFile(cls.zips[0])
        cls.folder = f"tarnwick-{VERSION}/"
        cls.html = cls.archive.read(cls.folder + "tarnwick.html").decode("utf-8")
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

    def test_files_in_one_folder_named_after_the_package(self):
        self.assertEqual(self.archive.namelist(), [self.folder + name for name in sorted(
            ["FSSound.dll", "LICENSE", *SUMS, *PICTURES, "readme.txt", "tarnwick.gau", "tarnwick.html"])])
        self.assertIsNone(self.archive.testzip())
        self.assertEqual(self.archive.read(self.folder + "tarnwick.gau"), pathlib.Path(GAU).read_bytes())
        self.assertEqual(self.archive.read(self.folder + "FSSound.dll"), pathlib.Path(FSSOUND).read_bytes())
        self.assertEqual(self.archive.read(self.folder + "LICENSE"), (ROOT / "LICENSE").read_bytes())
        self.assertTrue(self.archive.read(self.folder + "LICENSE").startswith(b"MIT License\n"))

    def test_checksums(self):
        # Named as they stand in the folder, so that "sha256sum -c" and the like work inside it.
        files = [name.removeprefix(self.folder) for name in self.archive.namelist()]
        for sums, digest in SUMS.items():
            with self.subTest(sums):
                lines = self.archive.read(self.folder + sums).decode("ascii").splitlines()
                width = digest().digest_size * 2
                listed = dict(reversed(re.fullmatch(rf"([0-9a-f]{{{width}}})  (\S+)", line).groups())
                              for line in lines)
                self.assertEqual(sorted(listed), sorted(set(files) - set(SUMS)))
                for name, value in listed.items():
                    self.assertEqual(digest(self.archive.read(self.folder + name)).hexdigest(), value, name)

    def test_guide_links_only_its_own_parts_and_the_files_beside_it(self):
        self.assertIn(f"<title>Tarnwick {VERSION}:", self.html)
        self.assertNotIn("@VERSION@", self.html)
        self.assertNotIn("data:", self.html)
        self.assertNotIn("url(", self.html)
        files = {name.removeprefix(self.folder) for name in self.archive.namelist()}
        anchors = set(re.findall(r'\sid="([^"]+)"', self.html))
        for reference in re.findall(r'(?:src|href)\s*=\s*"([^"]*)"', self.html):
            if reference.startswith("#"):
                self.assertIn(reference[1:], anchors)
            else:
                self.assertIn(reference, files)
        self.assertEqual(sorted(set(re.findall(r'<img src="([^"]+)"', self.html))), PICTURES)

    def test_guide_is_read_by_the_browsers_of_the_era(self):
        # Internet Explorer 6 to 8 style no element they do not know, and the long form of
        # the character set is the one every browser reads.
        self.assertIn('<meta http-equiv="Content-Type" content="text/html; charset=utf-8">', self.html)
        for element in ("figure", "figcaption", "section", "nav", "header", "footer", "main", "article", "aside"):
            self.assertNotRegex(self.html, rf"<{element}[\s>]", element)

    def test_pictures_are_the_bench_s_current_ones(self):
        made = {path.name: path.read_bytes() for path in self.pictures_dir.glob("*.png")}
        self.assertEqual(sorted(made), PICTURES)
        self.assertEqual(len(set(made.values())), len(made), "two phases give the same picture")
        for name, data in made.items():
            self.assertEqual(self.archive.read(self.folder + name), data, name)

    def test_repository_copy_shows_pictures_that_are_there(self):
        # The committed pictures are those of their commit; the package makes them afresh.
        # A picture the guide links must be there, a PNG of the size the bench makes now.
        text = (GUIDE_DIR / "tarnwick.html").read_text(encoding="utf-8")
        for name in re.findall(r'<img src="([^"]+)"', text):
            with self.subTest(name):
                committed = (GUIDE_DIR / name).read_bytes()
                made = (self.pictures_dir / name).read_bytes()
                self.assertEqual(committed[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(committed[16:24], made[16:24], "width and height")

    def test_guide_tells_a_2002_pilot_where_things_go(self):
        text = " ".join(re.sub(r"<[^>]+>", "", self.html).split())
        install = text[text.index("Where the file goes"):text.index("The panel.cfg lines")]
        self.assertLess(install.index("Flight Simulator 2002: the host's Gauges folder"),
                        install.index("the aircraft's panel folder"))
        self.assertIn("This package includes no aircraft.", text)
        self.assertIn("already has an FSSound.dll, keep it", text)
        self.assertIn("Only where there is none, copy FSSound.dll", text)

    def test_readme(self):
        data = self.archive.read(self.folder + "readme.txt")
        text = data.decode("ascii")  # plain text that every editor of the era reads
        self.assertNotIn("\r\r", text)
        self.assertEqual(text.count("\n"), text.count("\r\n"), "a line end without CR")
        lines = text.split("\r\n")
        self.assertLessEqual(max(map(len, lines)), 78)
        self.assertEqual(lines[0], f"Tarnwick {VERSION} - winch launch gauges for gliders")
        # The table of contents names each numbered section, in order.
        contents = lines.index("Contents")
        entries = []
        for line in lines[contents + 1:]:
            if not line.strip():
                break
            entries.append(re.fullmatch(r"  (\d+)\. (.+)", line).groups())
        headings = [match.groups() for match in (re.fullmatch(r"(\d+)\. (.+)", l) for l in lines) if match]
        self.assertEqual(entries, headings)
        titles = [title for _, title in headings]
        for needed in ("Installing", "Uninstalling", "Checking the download", "Tested with"):
            self.assertIn(needed, titles)
        section = lambda title: re.split(rf"\r\n\d+\. {title}\r\n", text)[1].split("\r\n\r\n\r\n", 1)[0]
        self.assertIn("Not run in Flight Simulator itself", section("Tested with"))
        self.assertIn("fciv -both", section("Checking the download"))
        self.assertIn("KEEP IT", section("Installing"))
        self.assertIn("tarnwick.gau", section("Uninstalling"))
        self.assertIn("This package includes no aircraft.", text)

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
            last_line = GEOMETRY["display"]["lines"]
            frame_ends = [i for i in range(at) if lines[i].startswith(f"text display {last_line} ")]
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


# Every signal that ends a process by default and that the tool can meet: all but those a
# fault raises, SIGKILL, and SIGPIPE and SIGXFSZ, which Python's start-up ignores.
ENDINGS = [int(number) for number in [
    signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGABRT, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM,
    signal.SIGTERM, signal.SIGSTKFLT, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU, signal.SIGIO,
    signal.SIGPWR, signal.SIGRTMIN, signal.SIGRTMIN + 1, signal.SIGRTMAX]]


def signal_name(number):
    return signal.strsignal(number) or str(number)


def default_endings():
    # Whatever runs this test may ignore some of them; the tool must meet them as a shell would.
    for ending in ENDINGS:
        signal.signal(ending, signal.SIG_DFL)


def package_tool(arguments, cwd=None, env=None):
    return subprocess.Popen([TOOL] + arguments, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, preexec_fn=default_endings)


def finish(tool):
    out, err = tool.communicate(timeout=300)
    return tool.returncode, out, err


def pid_alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie no one reaped yet counts as ended.
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()[0] != "Z"


def wait_for(condition, what, seconds=60):
    end = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > end:
            raise AssertionError(f"no {what} within {seconds} s")
        time.sleep(0.01)


class Tool(unittest.TestCase):
    """How the tool fails and how it ends when told to."""

    def setUp(self):
        self.scratch = pathlib.Path(tempfile.mkdtemp(prefix="tarnwick-package-test-"))
        self.tmp = self.scratch / "tmp"   # the tool's TMPDIR, to see what it leaves there
        self.tmp.mkdir()
        self.out = self.scratch / "dist"
        self.env = dict(os.environ, TMPDIR=str(self.tmp))

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def assert_one_line_failure(self, status, err, *words):
        """Exit status 1, and the failure told in the last line after the steps' lines."""
        self.assertEqual(status, 1, err)
        self.assertNotIn("Traceback", err)
        last = err.splitlines()[-1]
        self.assertTrue(last.startswith("package: cannot "), err)
        for word in words:
            self.assertIn(word, last)

    def assert_nothing_left(self):
        self.assertEqual(list(self.tmp.iterdir()), [], "scratch files left in TMPDIR")
        if self.out.exists():
            self.assertEqual([p.name for p in self.out.iterdir() if p.name.startswith(".")], [],
                             "a partial zip left in the output folder")

    def test_a_relative_bench_path_is_a_file_here(self):
        bench = pathlib.Path(BENCH).resolve()
        status, out, err = finish(package_tool(["--gau", str(pathlib.Path(GAU).resolve()), "--fssound", FSSOUND,
                                                "--bench", f"./{bench.name}", "--out", str(self.out)],
                                               cwd=bench.parent, env=self.env))
        self.assertEqual(status, 0, err)
        self.assertEqual(out, f"{self.out / f'tarnwick-{VERSION}.zip'}\n")
        self.assert_nothing_left()

    def test_a_missing_bench_or_module_is_one_line(self):
        for arguments, words in (
                (built(bench="./no-such-bench"), ("no-such-bench", "No such file or directory")),
                (built(gau="no-such.gau"), ("no-such.gau", "No such file or directory")),
                (["--gau", GAU, "--fssound", "no-such.dll", "--bench", BENCH], ("no-such.dll", "No such file"))):
            with self.subTest(arguments):
                status, _, err = finish(package_tool(arguments + ["--out", str(self.out)], cwd=self.scratch,
                                                     env=self.env))
                self.assert_one_line_failure(status, err, *words)
                self.assert_nothing_left()

    def test_a_full_disk_is_one_line_and_keeps_the_zip_before(self):
        with full_disk(self, size_kib=1024) as (folder, fill):
            previous = pathlib.Path(folder) / f"tarnwick-{VERSION}.zip"
            previous.write_bytes(b"the package before")
            fill()
            status, _, err = finish(package_tool([*built(), "--out", folder], env=self.env))
            self.assert_one_line_failure(status, err, str(previous), "No space left on device")
            self.assertEqual(previous.read_bytes(), b"the package before")
            self.assertEqual(sorted(p.name for p in pathlib.Path(folder).iterdir()), ["filler", previous.name])
        self.assert_nothing_left()

    def test_a_signal_while_the_bench_runs_ends_it_and_its_scratch(self):
        started = self.scratch / "bench.pid"
        bench = self.scratch / "slow-bench"
        bench.write_text(f"#!/bin/sh\necho $$ > {started}\nexec sleep 300\n")
        bench.chmod(0o755)
        for ending in ENDINGS:
            with self.subTest(signal_name(ending)):
                started.unlink(missing_ok=True)
                tool = package_tool([*built(bench=bench), "--out", str(self.out)], env=self.env)
                wait_for(lambda: started.exists() and started.read_text().strip(), "bench started")
                pid = int(started.read_text())
                tool.send_signal(ending)
                status, _, err = finish(tool)
                self.assertEqual(status, -ending, err)
                self.assertFalse(pid_alive(pid), "the bench still runs")
                self.assert_nothing_left()

    def test_a_signal_while_the_zip_is_written_leaves_no_partial_file(self):
        # A module large enough that writing the zip takes a while; the tool is stopped as
        # soon as its partial zip shows, so that the signal surely finds it writing (on a
        # machine so busy that the tool got to the end first, the case is tried again).
        gau = self.scratch / "large.gau"
        gau.write_bytes(os.urandom(96 * 1024 * 1024))
        zip_path = self.out / f"tarnwick-{VERSION}.zip"
        for _ in range(3):
            tool = package_tool([*built(gau=gau), "--out", str(self.out)], env=self.env)
            wait_for(lambda: self.out.exists() and any(p.name.startswith(".tarnwick-") for p in self.out.iterdir()),
                     "partial zip")
            tool.send_signal(signal.SIGSTOP)
            if not zip_path.exists():
                break
            tool.send_signal(signal.SIGCONT)
            finish(tool)
            zip_path.unlink()
        tool.send_signal(signal.SIGTERM)
        tool.send_signal(signal.SIGCONT)
        status, _, err = finish(tool)
        self.assertEqual(status, -signal.SIGTERM, err)
        self.assertEqual(list(self.out.iterdir()), [])
        self.assert_nothing_left()


def load_tool():
    import importlib.machinery
    import importlib.util
    loader = importlib.machinery.SourceFileLoader("package_tool", TOOL)
    tool = importlib.util.module_from_spec(importlib.util.spec_from_loader("package_tool", loader))
    loader.exec_module(tool)
    return tool


class CutOff(unittest.TestCase):
    """The tool's parts, loaded from the tool, cut off at the moments a signal finds too
    seldom to test by sending one: inside an entry's start, inside a child's start."""

    def test_a_signal_inside_a_child_s_start_ends_the_child(self):
        from unittest import mock
        tool = load_tool()
        real = subprocess.Popen
        started = []

        def popen(*args, **kwargs):
            # The child runs, and the signal lands before the tool has its process.
            child = real(*args, **kwargs)
            started.append(child)
            tool.on_signal(signal.SIGUSR1, None)
            return child

        saved = {number: signal.getsignal(number) for number in tool.ENDING_SIGNALS}
        try:
            with mock.patch("subprocess.Popen", popen), self.assertRaises(tool.Ended) as ended:
                tool.run_child(["sleep", "300"], "a child")
        finally:
            for number, handler in saved.items():
                signal.signal(number, handler)
        self.assertEqual(ended.exception.signum, signal.SIGUSR1)
        self.assertEqual(len(started), 1)
        self.assertEqual(started[0].returncode, -signal.SIGTERM, "the child was not ended")

    def test_a_cut_inside_an_entry_ends_as_cut_and_leaves_no_file(self):
        from unittest import mock
        import zlib
        tool = load_tool()
        real = zlib.compressobj
        calls = []

        def compressor(*args):
            calls.append(args)
            if len(calls) == 2:
                raise tool.Ended(signal.SIGTERM)
            return real(*args)

        with tempfile.TemporaryDirectory() as folder, mock.patch("zlib.compressobj", compressor):
            target = pathlib.Path(folder, "tarnwick.zip")
            with self.assertRaises(tool.Ended):
                tool.put_in_place(target, "tarnwick", {"a": b"a" * 1000, "b": b"b" * 1000})
            self.assertEqual(os.listdir(folder), [])
        self.assertEqual(len(calls), 2)


if __name__ == "__main__":
    if len(sys.argv) < 6:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    TOOL, BENCH, GAU, FSSOUND = (str(pathlib.Path(path).resolve()) for path in sys.argv[1:5])
    VERSION = sys.argv[5]
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[6:])
