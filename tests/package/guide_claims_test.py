#!/usr/bin/python3
"""What the pilot's guide says the gauges send, checked against the bench's trace.

    guide_claims_test.py BENCH

Each test quotes one claim of docs/guide/tarnwick.html (which must still say it) and flies
a short script on the bench that shows it in the key events, lamp pictures and display
texts the bench traces.
"""
import math
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

from tarnwick_tests.host_tables import LAMP_PICTURES, TOKENS

ROOT = pathlib.Path(__file__).resolve().parents[2]
GUIDE = ROOT / "docs" / "guide" / "tarnwick.html"
BENCH = None

# The lamp pictures as a trace writes their numbers.
LAMP_OFF, LAMP_YELLOW, LAMP_RED, LAMP_GREEN = (str(LAMP_PICTURES[s][0]) for s in ("off", "yellow", "red", "green"))
ELEVATOR_SET = 65694
START_BURST = [65694, 65706, 65695, 66276, 66277, 65696, 66278, 66279, 66065, 66224, 65596]
RELEASE_BURST = [66531, 65777, 65602]
END_PAIR = [65778, 65604]
ABORT_BURST = [66531, 65778, 65604, 66224, 65596, 66065, 65778, 65604]
PANEL_2 = 65907
# A glider on the ground, the levers open as a winch's engine would have them.
READY = """install switch lamp display
var 128 16384
var 130 16384
wait 1000
var 60 1
frame
"""


def guide_text():
    return " ".join(re.sub(r"<[^>]+>", "", GUIDE.read_text(encoding="utf-8")).split())


def fly(script):
    """The trace of SCRIPT as commands: [(command, [lines it caused])]."""
    with tempfile.NamedTemporaryFile("w", suffix=".tws") as file:
        file.write(script)
        file.flush()
        run = subprocess.run([BENCH, "run", file.name], capture_output=True, text=True)
    if run.returncode != 0:
        raise AssertionError(f"the bench ended {run.returncode}: {run.stderr}")
    commands = []
    for line in run.stdout.splitlines():
        if line.startswith("> "):
            commands.append((line[2:], []))
        else:
            commands[-1][1].append(line)
    return commands


def events(lines):
    return [tuple(map(int, line.split()[1:])) for line in lines if line.startswith("event ")]


def lamp(lines):
    shown = [line.split()[2] for line in lines if line.startswith("icon lamp ")]
    return shown[-1] if shown else None


class GuideClaims(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.guide = guide_text()

    def claim(self, words):
        self.assertIn(words, self.guide, "the guide no longer says this")

    def test_start_sets_the_controls_and_moves_each_trim_one_step_left_and_right(self):
        self.claim("move the aileron trim and the rudder trim one step left and then one step right")
        self.claim("to the ground's altitude in metres × −3: −360 at a 120 m field, −9,000 at a 3,000 m field")
        for ground_m, last in ((0, []), (120, [(ELEVATOR_SET, -360)]), (3000, [(ELEVATOR_SET, -9000)])):
            with self.subTest(ground_m=ground_m):
                trace = fly(f"var 2 {ground_m * 256}\n" + READY + "click switch 10 10\n")
                self.assertEqual(events(trace[-1][1]), [(event, 0) for event in START_BURST] + last)

    def test_release_sets_the_elevator_in_every_frame_of_the_release_and_its_15_s_tail(self):
        self.claim("In every frame of the release they also set the elevator to the vertical speed × 15")
        self.claim("(m/s × 256, so 3,840 per m/s, the fraction dropped)")
        self.claim("while the gauges go on setting the elevator to the vertical speed × 15 in every frame")
        self.claim("the gauges shut engine 1 down (auto-shutdown) and move its mixture and throttle down one step,"
                   " again at most every 0.3 s, until both levers read 0")
        # Vertical speeds (m/s x 256) in turn, climbing and sinking, some past the full scale.
        speeds = [20.1, -20.1, 5000, -2560, 0, 1100.7]
        script = READY + "click switch 10 10\nvar 60 0\nvar 61 60\nframe 1 100\nvar 73 600\n"
        # Release phase: four frames of 200 ms with the levers still open; then the levers
        # read 0 and the tail runs. The gauges count a second at the first frame more than
        # 1000 ms after the last count: frames of 1001 ms count one each.
        frames = [("release", 200)] * 4 + [("levers at 0", 1001)] + [("after", 1001)] * 20
        for number, (phase, ms) in enumerate(frames):
            if phase == "levers at 0":
                script += "var 128 0\nvar 130 0\n"
            script += f"var 65 {speeds[number % len(speeds)]}\nframe 1 {ms}\n"
        # The frames after the ready one and the pull's first.
        trace = [lines for command, lines in fly(script) if command.startswith("frame")][2:]
        clock, done_at, dropped_at = 0, None, None
        burst_times = []
        for number, ((phase, ms), lines) in enumerate(zip(frames, trace)):
            clock += ms
            vs = speeds[number % len(speeds)]
            sent = events(lines)
            elevator = [value for event, value in sent if event == ELEVATOR_SET]
            if RELEASE_BURST[0] in [event for event, _ in sent]:
                burst_times.append(clock)
            if END_PAIR == [event for event, _ in sent if event in END_PAIR]:
                done_at = clock
            if lamp(lines) == LAMP_RED:
                self.assertTrue(elevator, f"frame {number}: the lamp red and no elevator event")
                self.assertEqual(set(elevator), {math.trunc(vs * 15)}, f"frame {number}")
            elif dropped_at is None:
                dropped_at = clock
                # The frame the lever drops in is the tail's last: its events still go out.
                self.assertEqual(set(elevator), {math.trunc(vs * 15)}, f"frame {number}")
            else:
                self.assertEqual(elevator, [], f"frame {number}: after the tail")
        self.assertIsNotNone(done_at)
        self.assertGreater(len(burst_times), 1)
        self.assertTrue(all(later - earlier >= 300 for earlier, later in zip(burst_times, burst_times[1:])),
                        f"bursts at {burst_times} ms: not at most every 0.3 s")
        self.assertLessEqual(burst_times[-1], done_at, "a burst after both levers read 0")
        self.assertIsNotNone(dropped_at)
        self.assertEqual(dropped_at - done_at, 15 * 1001)
        # Values past the elevator's full scale are sent as they are.
        self.assertIn(5000 * 15, [value for lines in trace for event, value in events(lines) if event == ELEVATOR_SET])

    def test_display_lines_6_and_8_are_converted(self):
        self.claim("line 6 converted from the host's knots to km/h (× 1.852) and line 8 from the host's"
                   " m/s × 256 to m/s")
        for knots, vs, line6, line8 in ((100, 2560, "185.2", "10.0"), (54, -384, "100.0", "-1.5"),
                                        (0, 0, "0.0", "0.0")):
            with self.subTest(knots=knots, vs=vs):
                trace = fly(f"install display\nvar 61 {knots}\nvar 65 {vs}\nvar 73 321.5\nframe\n")
                texts = {int(m.group(1)): m.group(2) for m in
                         (re.fullmatch(r'text display (\d) "\s*([^"]*)" .*', l) for l in trace[-1][1]) if m}
                self.assertEqual((texts[6], texts[7], texts[8]), (line6, "321.5", line8))

    def test_the_blink_compares_the_airspeed_with_the_wind_s_whole_speed(self):
        self.claim("The wind's speed is the wind's whole speed, whichever way it blows")
        self.claim("with a tail or cross wind the blink may go on after the glider is flying")
        # The wind 30 knots (55.56 km/h), whatever its direction. An airspeed of 30.5 knots
        # (56.49 km/h) is flying, yet not more than 1 km/h above it: the blink goes on.
        for knots, blinks in ((20, True), (30.5, True), (31, False), (0, True)):
            with self.subTest(airspeed_knots=knots):
                script = f"var {TOKENS['AMBIENT_WIND_VEL']} 30\n" + READY + f"click switch 10 10\nvar 60 0\nvar 61 {knots}\n"
                script += "frame 1 100\n" * 1 + "frame 1 300\n" * 8
                frames = [lines for command, lines in fly(script) if command.startswith("frame")][1:]
                shown = [lamp(lines) for lines in frames]
                tone = [any(l.startswith("sound play 0x1600") for l in lines) for lines in frames]
                if blinks:
                    self.assertEqual(set(shown), {LAMP_YELLOW, LAMP_OFF}, shown)
                    self.assertEqual(tone, [s == LAMP_YELLOW for s in shown])
                else:
                    self.assertEqual(set(shown), {LAMP_YELLOW})
                    self.assertNotIn(True, tone)

    def test_abort_sends_its_events(self):
        self.claim("shut engine 1 down, set the mixture to lean and cut the throttle, then start the engine,"
                   " open the throttle fully and retract the spoilers, and at last set the mixture to lean and"
                   " cut the throttle once more")
        trace = fly(READY + "click switch 10 10\nvar 60 0\nframe 1 100\nclick switch 10 50\n")
        self.assertEqual(events(trace[-1][1]), [(event, 0) for event in ABORT_BURST])

    def test_a_click_on_the_green_lamp_sends_panel_2(self):
        self.claim("each click on it sends the host's \"panel 2\" command")
        trace = fly(READY + "click lamp 100 100\nclick lamp 100 100\n")
        self.assertEqual([events(lines) for _, lines in trace[-2:]], [[(PANEL_2, 0)]] * 2)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    BENCH = str(pathlib.Path(sys.argv[1]).resolve())
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[2:])
