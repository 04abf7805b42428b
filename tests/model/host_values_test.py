#!/usr/bin/python3
"""What a pilot reads on the display during a modelled launch, from the native bench's
trace, in the host's units.

    host_values_test.py BENCH DEMO.tws LANDING.tws

- The demo's calm launch (frames of 50 ms): line 1 (the throttle lever) at 16384 within
  2 s of the start; line 3 (N1) at 8000 or more during the pull; line 8's climb (m/s)
  topping out between 8 and 35; line 5 (the elevator, radians) never beyond 0.8; the
  warning tone over within 2.5 s of the start; lines 1 and 2 (throttle and mixture) at 0
  from the release's end until the script's end.
- A launch flown through the landing and coming to rest (LANDING.tws): the lamp green
  again on the ground.
"""
import re
import subprocess
import sys
import unittest

BENCH = DEMO = LANDING = None
KEY_ENGINE_AUTO_SHUTDOWN, KEY_MIXTURE_LEAN = 66531, 65778


def frames(script):
    """The trace cut into frames: each frame's end time (ms from the script's start),
    its display lines, lamp, whether the warning tone played, its key events; and the
    time of the start click."""
    trace = subprocess.run([BENCH, "run", script], stdout=subprocess.PIPE, check=True,
                           text=True).stdout
    now, frame_ms, start_ms = 0, 0, None
    out, current = [], {"lines": {}, "events": []}
    for line in trace.splitlines():
        if m := re.fullmatch(r"> frame (\d+) (\d+)", line):
            frame_ms = int(m.group(2))
        elif line.startswith("> click switch") and start_ms is None:
            start_ms = now
        elif m := re.fullmatch(r'text display (\d) "([^"]*)" .*', line):
            current["lines"][int(m.group(1))] = float(m.group(2))
        elif m := re.fullmatch(r"icon lamp (\S+)", line):
            current["lamp"] = m.group(1)
        elif line.startswith("sound play 0x1600"):
            current["warning"] = True
        elif m := re.fullmatch(r"event (\d+) (-?\d+)", line):
            current["events"].append(int(m.group(1)))
        elif line.startswith("read 60") and "lamp" in current:
            # a frame's first read: the one before it has ended
            now += frame_ms
            current["end_ms"] = now
            out.append(current)
            current = {"lines": {}, "events": []}
    if "lamp" in current:
        current["end_ms"] = now + frame_ms
        out.append(current)
    return out, start_ms


class HostValues(unittest.TestCase):
    def test_calm_launch_reads_in_the_hosts_units(self):
        all_frames, start_ms = frames(DEMO)
        self.assertIsNotNone(start_ms)
        shown = [f for f in all_frames if 8 in f["lines"]]
        after = [f for f in shown if f["end_ms"] > start_ms]
        release = next(i for i, f in enumerate(after) if KEY_ENGINE_AUTO_SHUTDOWN in f["events"])
        pull, released = after[:release], after[release:]
        since = lambda f: (f["end_ms"] - start_ms) / 1000.0

        full = next(f for f in after if f["lines"][1] == 16384)
        self.assertLessEqual(since(full), 2.0, "throttle lever full")
        self.assertGreaterEqual(max(f["lines"][3] for f in pull), 8000, "N1 in the pull")
        top = max(f["lines"][8] for f in pull)
        self.assertTrue(8 <= top <= 35, f"the climb tops out at {top} m/s")
        self.assertLessEqual(max(abs(f["lines"][5]) for f in shown), 0.8, "elevator, radians")
        warnings = [since(f) for f in after if f.get("warning")]
        self.assertTrue(warnings, "the warning tone sounds at the start")
        self.assertLessEqual(max(warnings), 2.5, "the warning blink is over")
        ended = next(i for i, f in enumerate(released) if KEY_MIXTURE_LEAN in f["events"])
        self.assertGreater(ended, 3, "the levers are wound down, not cut")
        for f in released[ended + 1:]:
            self.assertEqual((f["lines"][1], f["lines"][2]), (0, 0))

    def test_lamp_green_again_after_the_landing(self):
        all_frames, start_ms = frames(LANDING)
        lamps = [f["lamp"] for f in all_frames if f["end_ms"] > start_ms]
        self.assertIn("2", lamps, "released")
        tail = lamps[len(lamps) - lamps[::-1].index("2"):]
        self.assertIn("0", tail, "dark in the air after the tail")
        self.assertEqual(tail[-1], "3", "green on the ground")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    BENCH, DEMO, LANDING = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1], verbosity=2)
