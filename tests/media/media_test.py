#!/usr/bin/python3
"""The bench's pictures and sound track, checked against its own trace.

Flies a scripted launch with a snapshot after chosen frames, then checks that every
snapshot shows what the trace says the module chose (lamp colour, lever picture, the
LCD's and the display's texts), that the sound track holds the click, the warning
tone and the release noise at the times of their plays, and that the animated panel,
laid frame over frame, spans the script and ends on the panel of the last snapshot.

usage: media_test.py BENCH
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

from tarnwick_tests.geometry import GEOMETRY, display_lines, size
from tarnwick_tests.host_tables import LAMP_PICTURES, TOKENS
from tarnwick_tests.png import chunks, read_png, unfilter

BENCH = None

# The panel's layout: margin and gap of 16 pixels, gauges in install order.
MARGIN = 16
GAP = 16
ORDER = ["switch", "lamp", "setup", "display"]

LAMP_COLOURS = {number: rgb for number, rgb in LAMP_PICTURES.values()}
LCD_BOX = tuple(GEOMETRY["setup"]["height_text"])  # x, y, width, height in the setup gauge
DISPLAY_LINE4 = display_lines()[3]                # in the display gauge


def gauge_left(name):
    left = MARGIN
    for other in ORDER:
        if other == name:
            return left
        left += size(other)[0] + GAP
    raise KeyError(name)


def read_animation(path):
    """An animated 8-bit RGBA PNG as (width, height, the frame count it declares,
    [(delay ms, RGB rows of the picture shown)]), each frame laid over the one before as
    its control says; its pixels are either opaque or fully transparent."""
    with open(path, "rb") as f:
        data = f.read()
    width = height = declared = None
    frames, canvas, control, data_of_frame = [], None, None, b""

    def finish_frame():
        w, h, x, y, num, den, dispose, blend = control
        assert dispose == 0 and blend == (0 if not frames else 1), "frames stay, later ones laid over"
        assert x + w <= width and y + h <= height, "a frame stays inside the picture"
        for row_index, row in enumerate(unfilter(data_of_frame, w, h, 4)):
            line = canvas[y + row_index]
            for i in range(w):
                alpha = row[i * 4 + 3]
                assert alpha in (0, 255)
                if alpha == 255 or not frames:
                    line[(x + i) * 3:(x + i + 1) * 3] = row[i * 4:i * 4 + 3]
        frames.append((num * 1000 // (den or 100), [bytes(line) for line in canvas]))

    for kind, body in chunks(data):
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 6)
            canvas = [bytearray(width * 3) for _ in range(height)]
        elif kind == b"acTL":
            declared = struct.unpack(">I", body[:4])[0]
        elif kind == b"fcTL":
            if control is not None:
                finish_frame()
            control, data_of_frame = struct.unpack(">IIIIHHBB", body[4:26]), b""
        elif kind == b"IDAT" and control is not None:
            data_of_frame += body
        elif kind == b"fdAT":
            data_of_frame += body[4:]
        elif kind == b"IEND":
            finish_frame()
    return width, height, declared, frames


def pixel(picture, x, y):
    _, _, rows = picture
    return tuple(rows[y][x * 3:x * 3 + 3])


def dark_pattern(picture, gauge, box, threshold=128):
    """The set of dark pixels inside a gauge's box, in box coordinates."""
    left, top = gauge_left(gauge), MARGIN
    x0, y0, w, h = box
    return frozenset((x, y) for y in range(h) for x in range(w)
                     if sum(pixel(picture, left + x0 + x, top + y0 + y)) < 3 * threshold)


def nearest_lamp_state(colour):
    return min(LAMP_COLOURS, key=lambda s: sum((a - b) ** 2 for a, b in zip(colour, LAMP_COLOURS[s])))


def build_script():
    """The launch as (script text, list of snapshot names, per-line media time)."""
    lines = []
    def add(line):
        lines.append(line)
    add(f"var {TOKENS['DISPLAY_UNITS']} 2")
    add(f"var {TOKENS['AMBIENT_WIND_VEL']} 50")      # reference 92.6 km/h
    add(f"var {TOKENS['ENGINE1_THROTTLE_LEVER_POS']} 1")
    add(f"var {TOKENS['ENGINE1_MIXTURE_LEVER_POS']} 1")
    add(f"var {TOKENS['PLANE_ALTITUDE']} 100")
    add("install switch lamp setup display")
    add("frame 1 40")
    add("snapshot s00.png")   # idle: lamp off, lever down, 0450
    add(f"var {TOKENS['AIRCRAFT_ON_GROUND']} 1")
    add("frame 1 40")
    add("snapshot s01.png")   # ready: green
    add("wait 500")
    add("click switch 10 10")
    shots = 2
    for i in range(75):       # 3 s too slow: blinking with the warning tone
        add("frame 1 40")
        if i in (5, 18, 31, 44):
            add(f"snapshot s{shots:02}.png")
            shots += 1
    add(f"var {TOKENS['AIRSPEED']} 60")          # 111 km/h: steady yellow
    add("frame 25 40")
    add(f"snapshot s{shots:02}.png"); shots += 1
    add(f"var {TOKENS['PLANE_ALTITUDE']} 600")         # above 100 + 450: release
    add("frame 1 40")
    add(f"snapshot s{shots:02}.png"); shots += 1
    add("frame 25 40")
    add(f"var {TOKENS['ENGINE1_THROTTLE_LEVER_POS']} 0")
    add(f"var {TOKENS['ENGINE1_MIXTURE_LEVER_POS']} 0")
    add("frame 1 40")         # release done
    add("frame 3 1001")
    add(f"snapshot s{shots:02}.png"); shots += 1
    add("frame 13 1001")      # the tail ends: lever down, lamp off
    add("frame 1 40")
    add(f"snapshot s{shots:02}.png"); shots += 1
    add(f"var {TOKENS['DISPLAY_UNITS']} 0")          # feet: 1500
    add("frame 1 40")
    add(f"snapshot s{shots:02}.png"); shots += 1
    add("wait 1500")
    return "\n".join(lines) + "\n"


def split_trace(trace):
    """The trace as (command, [lines]) in order."""
    commands = []
    for line in trace.splitlines():
        if line.startswith("> "):
            commands.append((line[2:], []))
        else:
            commands[-1][1].append(line)
    return commands


def media_times(commands):
    """The media time (ms) at the end of each command: forward clock moves only."""
    now, times = 0, []
    for command, _ in commands:
        words = command.split()
        if words[0] == "wait":
            now += max(int(words[1]), 0)
        elif words[0] == "frame":
            count = int(words[1]) if len(words) > 1 else 1
            step = int(words[2]) if len(words) > 2 else 0
            now += count * max(step, 0)
        times.append(now)
    return times


def goertzel(samples, rate, hz):
    """Amplitude of the `hz` component of `samples` (-1..1)."""
    if not samples:
        return 0.0
    k = 2.0 * math.cos(2.0 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - k * s1 * s2
    return 2.0 * math.sqrt(max(power, 0.0)) / len(samples)


class MediaTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="tarnwick-media-")
        cls.out = cls.folder.name
        script = os.path.join(cls.out, "launch.tws")
        with open(script, "w") as f:
            f.write(build_script())
        run = subprocess.run([BENCH, "run", script, "--output-dir", os.path.join(cls.out, "media"),
                              "--sound-track", "track.wav"], capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            raise AssertionError(f"bench failed ({run.returncode}): {run.stderr}")
        cls.stderr = run.stderr
        cls.trace = run.stdout
        cls.commands = split_trace(cls.trace)
        cls.times = media_times(cls.commands)
        cls.script = script

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def snapshots(self):
        """Each snapshot with the lamp, lever and text values of the last frame before it."""
        state = {}
        for command, lines in self.commands:
            for line in lines:
                words = line.split(" ")
                if words[0] == "icon":
                    state[words[1]] = float(words[2])
                elif words[0] == "text":
                    state[(words[1], int(words[2]))] = line.split('"')[1]
            if command.startswith("snapshot "):
                yield command.split()[1], dict(state)

    def test_each_snapshot_shows_what_the_module_chose(self):
        seen_lamps, seen_levers, lcd, line4 = set(), set(), {}, {}
        for name, state in self.snapshots():
            picture = read_png(os.path.join(self.out, "media", name))
            self.assertEqual(picture[0], gauge_left("display") + size("display")[0] + MARGIN)
            lamp = int(state["lamp"])
            seen_lamps.add(lamp)
            # The glass below the highlight, in the lamp face drawn 7 pixels down.
            glass = pixel(picture, gauge_left("lamp") + 100, MARGIN + 7 + 130)
            self.assertEqual(nearest_lamp_state(glass), lamp, f"{name}: lamp {lamp} shows {glass}")

            lever = int(state["switch"])
            seen_levers.add(lever)
            canvas = pixel(picture, 0, 0)
            def drawn_rows(rows):
                return sum(pixel(picture, gauge_left("switch") + x, MARGIN + y) != canvas
                           for y in rows for x in range(25))
            top, bottom = drawn_rows(range(7, 20)), drawn_rows(range(66, 80))
            if lever == 1:
                self.assertTrue(top > 20 and bottom == 0, f"{name}: lever up, {top} {bottom}")
            else:
                self.assertTrue(bottom > 20 and top == 0, f"{name}: lever down, {top} {bottom}")

            text = state[("setup", 1)]
            pattern = dark_pattern(picture, "setup", LCD_BOX)
            self.assertGreater(len(pattern), 3000, f"{name}: LCD figures {text!r}")
            lcd.setdefault(text, set()).add(pattern)

            seconds = state[("display", 4)]
            pattern = dark_pattern(picture, "display", DISPLAY_LINE4)
            self.assertGreater(len(pattern), 8, f"{name}: line 4 {seconds!r}")
            line4.setdefault(seconds, set()).add(pattern)

        self.assertEqual(seen_lamps, set(LAMP_COLOURS))
        self.assertEqual(seen_levers, {0, 1})
        self.assertEqual(set(lcd), {"0450", "1500"})
        # One text, one picture; different texts, different pictures.
        for texts in (lcd, line4):
            self.assertTrue(all(len(patterns) == 1 for patterns in texts.values()), texts.keys())
            self.assertEqual(len({next(iter(p)) for p in texts.values()}), len(texts))
        self.assertGreaterEqual(len(line4), 3)

    def plays(self, resource):
        """Media times (ms) of every successful play of the sound."""
        return [time for (command, lines), time in zip(self.commands, self.times)
                for line in lines if line == f"sound play {resource} -> 1"]

    def test_the_sound_track_holds_each_sound_at_its_time(self):
        with wave.open(os.path.join(self.out, "media", "track.wav")) as track:
            self.assertEqual((track.getnchannels(), track.getsampwidth(), track.getframerate()), (2, 2, 44100))
            frames = track.readframes(track.getnframes())
            total = track.getnframes()
        left = [v / 32768.0 for v in struct.unpack(f"<{total * 2}h", frames)[0::2]]
        self.assertEqual(total, self.times[-1] * 44100 // 1000, "the track spans the script's time")

        def window(from_ms, to_ms):
            return left[from_ms * 441 // 10:to_ms * 441 // 10]
        def loudness(from_ms, to_ms):
            samples = window(from_ms, to_ms)
            return max((abs(v) for v in samples), default=0.0)

        clicks = self.plays("0x1400")
        self.assertEqual(len(clicks), 1)
        self.assertEqual(loudness(clicks[0] - 400, clicks[0]), 0.0)
        self.assertGreater(loudness(clicks[0], clicks[0] + 34), 0.05)
        self.assertEqual(loudness(clicks[0] + 40, clicks[0] + 100), 0.0)

        # The warning tone: requested in every frame of each lit half of the blink. It
        # sounds from the first request of a lit half and plays on; the dark halves are silent.
        tone_plays = self.plays("0x1600")
        runs = []
        for time in tone_plays:
            if runs and time - runs[-1][-1] <= 40:
                runs[-1].append(time)
            else:
                runs.append([time])
        self.assertGreaterEqual(len(runs), 3)
        expected = 0.25 * 10 ** (-800 / 2000)
        for run, following in zip(runs, runs[1:]):
            start = run[0]
            self.assertAlmostEqual(goertzel(window(start + 20, start + 480), 44100, 500), expected, delta=0.01)
            dark_from, dark_to = run[-1] + 40, following[0]
            self.assertGreaterEqual(dark_from, start + 500)
            self.assertEqual(loudness(dark_from, dark_to), 0.0, f"dark half {dark_from} to {dark_to}")

        releases = self.plays("0x1500")
        self.assertEqual(len(releases), 1)
        start = releases[0]
        self.assertGreater(loudness(start + 400, start + 650), loudness(start + 200, start + 330))
        self.assertEqual(loudness(start + 1200, start + 3000), 0.0)

    def test_the_trace_is_the_same_without_pictures_and_sound(self):
        with tempfile.TemporaryDirectory() as plain_folder:
            plain = subprocess.run([BENCH, "run", self.script], capture_output=True, text=True,
                                   cwd=plain_folder, timeout=120)
            self.assertEqual(plain.returncode, 0, plain.stderr)
            self.assertEqual(plain.stdout, self.trace)
            self.assertTrue(os.path.exists(os.path.join(plain_folder, "s00.png")), "snapshots go to the current folder")

    def test_a_snapshot_that_cannot_be_written_stops_the_run(self):
        with tempfile.TemporaryDirectory() as folder:
            script = "install lamp\nframe\nsnapshot no/such/folder/x.png\nframe\n"
            run = subprocess.run([BENCH, "run", "-"], input=script, capture_output=True, text=True,
                                 cwd=folder, timeout=60)
            self.assertEqual(run.returncode, 1)
            self.assertTrue(run.stderr.startswith("tarnwick-bench: cannot write the snapshot no/such/folder/x.png: "),
                            run.stderr)
            self.assertEqual(run.stdout, "> install lamp\n> frame\nicon lamp 0\n")

    def test_the_animation_shows_the_panel_over_the_whole_script(self):
        run = subprocess.run([BENCH, "run", self.script, "--output-dir", os.path.join(self.out, "anim"),
                              "--animate", "panel.png", "--fps", "10"],
                             capture_output=True, text=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, self.trace)
        path = os.path.join(self.out, "anim", "panel.png")
        self.assertLess(os.path.getsize(path), 3_000_000)
        width, height, declared, frames = read_animation(path)
        self.assertEqual(declared, len(frames))
        self.assertGreater(len(frames), 10)
        # Shown at 10 pictures a second over the whole script, to the picture that covers its end.
        self.assertEqual(sum(delay for delay, _ in frames), -(-self.times[-1] // 100) * 100)
        # The script ends still: the last picture is the panel of the last snapshot.
        last_shot = read_png(os.path.join(self.out, "media", "s10.png"))
        self.assertEqual((width, height), last_shot[:2])
        self.assertEqual(frames[-1][1], last_shot[2])
        # A still panel costs no new frame.
        self.assertTrue(all(a != b for (_, a), (_, b) in zip(frames, frames[1:])))

    def test_a_scaled_animation_is_smaller_by_the_scale(self):
        run = subprocess.run([BENCH, "run", self.script, "--output-dir", os.path.join(self.out, "scaled"),
                              "--animate", "panel.png", "--animate-scale", "2"],
                             capture_output=True, text=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stderr)
        width, height, _, frames = read_animation(os.path.join(self.out, "scaled", "panel.png"))
        full_width, full_height = read_png(os.path.join(self.out, "media", "s10.png"))[:2]
        self.assertEqual((width, height), ((full_width + 1) // 2, (full_height + 1) // 2))
        self.assertEqual(sum(delay for delay, _ in frames), -(-self.times[-1] // 100) * 100)

if __name__ == "__main__":
    BENCH = os.path.abspath(sys.argv.pop(1))
    unittest.main()
