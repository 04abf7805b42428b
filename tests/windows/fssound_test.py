#!/usr/bin/python3
"""The project's FSSound.dll: its face as a loader sees it, and its answers under wine32.

    fssound_test.py image FSSOUND_DLL
    fssound_test.py wine32 HARNESS FSSOUND_DLL TARNWICK_GAU CASES_DLL WINE32
    fssound_test.py write-cases FOLDER      (the crafted sounds and their resource script)

`image` reads the DLL with pefile: a 32-bit DLL named FSSound.dll that exports the four
operations by number only and imports only libraries Windows XP has. `wine32` runs the
tests' harness (fssound_harness.c), which loads the DLL, then tarnwick.gau, whose import
then binds to it, and calls the operations by number with the module's resource handle:
the module's three sounds load, every failure answers 0 and crashes nothing, a free after
a free does nothing, and with no sound device play answers 0, after which the module's
one reload still succeeds. CASES_DLL is a module of resources only, built from the sounds
written by `write-cases`: one RIFF WAVE per way a file can be laid out or broken.
"""
import pathlib
import struct
import subprocess
import sys
import unittest

from tarnwick_tests.wine import status_in, wine32_session, windows_path

SOUNDS = {0x1400: "switch", 0x1500: "release", 0x1600: "warning"}
ORDINALS = [7, 9, 12, 14]  # play, load, set volume, free
# What every Windows from XP on has; DirectSound is reached at run time, not imported.
XP_LIBRARIES = {"kernel32.dll", "user32.dll"}


def chunk(tag, data):
    return tag + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def fmt(tag=1, channels=1, rate=8000, bits=16, block=None, extra=b""):
    block = channels * bits // 8 if block is None else block
    return chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, rate * block, block, bits) + extra)


def riff(*chunks, form=b"WAVE", size=None):
    body = form + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body) if size is None else size) + body


SAMPLES = chunk(b"data", bytes(range(64)))
# id: (what the file is, its bytes, what load answers)
CASES = {
    0x100: ("fmt, data, a list after", riff(fmt(), SAMPLES, chunk(b"LIST", b"INFOtext")), 1),
    0x101: ("data before fmt, a list first", riff(chunk(b"LIST", b"INFO"), SAMPLES, fmt(channels=2, rate=44100)), 1),
    0x102: ("an odd-sized chunk and its pad byte before fmt", riff(chunk(b"junk", b"abc"), fmt(bits=8), SAMPLES), 1),
    0x103: ("an 18-byte fmt", riff(fmt(extra=b"\0\0"), SAMPLES), 1),
    0x104: ("a RIFF size past the file's end", riff(fmt(), SAMPLES, size=4000), 1),
    0x110: ("IEEE float, not PCM", riff(fmt(tag=3, bits=32), SAMPLES), 0),
    0x111: ("compressed (ADPCM)", riff(fmt(tag=2, bits=4, block=256), SAMPLES), 0),
    0x112: ("no data chunk", riff(fmt(), chunk(b"LIST", b"INFO")), 0),
    0x113: ("no fmt chunk", riff(SAMPLES), 0),
    0x114: ("a data chunk longer than the file", riff(fmt(), b"data" + struct.pack("<I", 5000) + bytes(64)), 0),
    0x115: ("not RIFF", b"RIFX" + riff(fmt(), SAMPLES)[4:], 0),
    0x116: ("a RIFF form other than WAVE", riff(fmt(), SAMPLES, form=b"AVI "), 0),
    0x117: ("a 14-byte fmt", riff(chunk(b"fmt ", struct.pack("<HHIIH", 1, 1, 8000, 16000, 2)), SAMPLES), 0),
    0x118: ("no channels", riff(fmt(channels=0, block=0), SAMPLES), 0),
    0x119: ("a block size that is not channels x bytes", riff(fmt(block=4), SAMPLES), 0),
    0x11a: ("data shorter than one frame's worth", riff(fmt(channels=2), chunk(b"data", b"\1\2")), 0),
    0x11b: ("eight bytes", b"RIFF\0\0\0\0", 0),
}
# The same sound under another resource type is not a sound of this library's.
OTHER_TYPE_ID = 0x120


def write_cases(folder):
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    lines = []
    for rid, (_, data, _) in CASES.items():
        (folder / f"case_{rid:x}.wav").write_bytes(data)
        lines.append(f'{rid:#x} SOUND "case_{rid:x}.wav"')
    lines.append(f'{OTHER_TYPE_ID:#x} WAVE "case_100.wav"')
    (folder / "cases.rc").write_text("\n".join(lines) + "\n")


class Image(unittest.TestCase):
    def test_a_32_bit_dll_that_exports_by_number_and_imports_what_xp_has(self):
        import pefile
        pe = pefile.PE(FSSOUND)
        self.assertEqual(pe.FILE_HEADER.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"])
        self.assertTrue(pe.is_dll())
        self.assertEqual(pe.DIRECTORY_ENTRY_EXPORT.name, b"FSSound.dll")
        exports = pe.DIRECTORY_ENTRY_EXPORT.symbols
        self.assertEqual(sorted(e.ordinal for e in exports), ORDINALS)
        self.assertEqual([e.name for e in exports], [None] * 4, "an operation exported by name")
        imported = {entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT}
        self.assertLessEqual(imported, XP_LIBRARIES)
        self.assertIn("kernel32.dll", imported)
        header = pe.OPTIONAL_HEADER
        self.assertLessEqual((header.MajorOperatingSystemVersion, header.MinorOperatingSystemVersion), (5, 1))
        self.assertLessEqual((header.MajorSubsystemVersion, header.MinorSubsystemVersion), (5, 1))
        self.assertNotIn(b"DirectSoundCreate8", pe.__data__, "DirectSound 8's entry needs more than XP's first release")


def harness(module, *words):
    """The harness's lines for one run with MODULE as the resource module."""
    done = subprocess.run(WINE + [HARNESS, windows_path(FSSOUND), windows_path(module)] + [str(w) for w in words],
                          env=WINE_ENV, capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        raise AssertionError(f"harness ended {done.returncode}: {done.stdout}{done.stderr[-2000:]}")
    return done.stdout.splitlines()


class UnderWine32(unittest.TestCase):
    def test_the_module_s_sounds_through_their_life(self):
        words, expected = [], []
        for place, rid in enumerate(SOUNDS):
            words += ["load", place, hex(rid)]
            expected.append(f"load {rid:#x} 1 handle set")
        for place, volume in ((0, 0), (1, -800), (2, -800)):
            words += ["volume", place, volume, "play", place]
            # No sound device: the sound did not start.
            expected += [f"volume {volume} 1", "play 0"]
        # The module's answer to a failed play: one reload into the same handle, and play once more.
        words += ["load", 1, "0x1500", "play", 1]
        expected += ["load 0x1500 1 handle set", "play 0"]
        # A stale copy of a handle finds nothing after the free; a second free does nothing.
        words += ["copy", 5, 0, "free", 0, "free", 0, "play", 5, "volume", 5, -800, "free", 5]
        expected += ["free 1 handle 0", "free 0 handle 0", "play 0", "volume -800 0", "free 0 handle 0"]
        words += ["free", 1, "free", 2, "free", 1, "free", 2]
        expected += ["free 1 handle 0"] * 2 + ["free 0 handle 0"] * 2
        # Loaded again after the frees, as at the gauge's next installation.
        words += ["load", 0, "0x1400", "free", 0]
        expected += ["load 0x1400 1 handle set", "free 1 handle 0"]
        self.assertEqual(harness(GAU, *words), expected)

    def test_failures_answer_0_and_crash_nothing(self):
        cases = [  # words, the line they print
            (["load", 0, "0x1700"], "load 0x1700 0 handle 0"),        # no such sound
            (["load", 0, "0x1000"], "load 0x1000 0 handle 0"),        # a bitmap's id, not a sound's
            (["load", 0, "0x11400"], "load 0x11400 0 handle 0"),      # beyond a resource id's 16 bits
            (["load-from", "null", 0, "0x1400"], "load-from null 0x1400 0 handle 0"),
            (["load-from", "self", 0, "0x1400"], "load-from self 0x1400 0 handle 0"),
            (["load-from", "unmapped", 0, "0x1400"], "load-from unmapped 0x1400 0 handle 0"),
            (["load-nowhere", "0x1400"], "load-nowhere 0x1400 0"),
            (["play", 7], "play 0"),                                  # the handle 0
            (["volume", 7, -800], "volume -800 0"),
            (["free", 7], "free 0 handle 0"),
            (["free-nowhere"], "free-nowhere 0"),
        ]
        words = [w for case, _ in cases for w in case]
        self.assertEqual(harness(GAU, *words), [line for _, line in cases])

    def test_a_load_over_a_loaded_handle_frees_the_sound_it_held(self):
        # Loaded a hundred times over into one handle, as a gauge that reloads after each
        # failed play does: the library's room for sounds is not used up.
        words = ["load", 0, "0x1600"] * 100 + ["load", 1, "0x1500"]
        self.assertEqual(harness(GAU, *words), ["load 0x1600 1 handle set"] * 100 + ["load 0x1500 1 handle set"])

    def test_wave_files_laid_out_and_broken(self):
        words = [w for rid in CASES for w in ("load", 0, hex(rid))] + ["load", 0, hex(OTHER_TYPE_ID)]
        expected = [f"load {rid:#x} {result} handle {'set' if result else '0'}"
                    for rid, (_, _, result) in CASES.items()] + [f"load {OTHER_TYPE_ID:#x} 0 handle 0"]
        got = harness(CASES_DLL, *words)
        for line, want, (rid, (what, _, _)) in zip(got, expected, list(CASES.items()) + [(OTHER_TYPE_ID, ("type WAVE", 0, 0))]):
            self.assertEqual(line, want, what)
        self.assertEqual(len(got), len(expected))


FSSOUND = HARNESS = GAU = CASES_DLL = None
WINE = WINE_ENV = None


def main(argv):
    global FSSOUND, HARNESS, GAU, CASES_DLL, WINE, WINE_ENV
    if len(argv) == 3 and argv[1] == "write-cases":
        write_cases(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "image":
        FSSOUND = argv[2]
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(Image)
        return 0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1
    if len(argv) == 7 and argv[1] == "wine32":
        HARNESS, FSSOUND, GAU, CASES_DLL = (str(pathlib.Path(p).resolve()) for p in argv[2:6])

        def run(command, env):
            global WINE, WINE_ENV
            # No sound driver at all: every machine that runs the test has the same no device.
            WINE, WINE_ENV = command, dict(env, WINEDLLOVERRIDES=env["WINEDLLOVERRIDES"]
                                           + ";winealsa.drv,winepulse.drv,wineoss.drv=d")
            suite = unittest.defaultTestLoader.loadTestsFromTestCase(UnderWine32)
            return 0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1

        return status_in(wine32_session(argv[6]), run)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
