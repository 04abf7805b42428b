#!/usr/bin/python3
"""Sums up a launch flown on the bench from its timeline CSV (and its trace).

    launch_summary.py TIMELINE.csv [TRACE.txt]
        prints the release height above the start's ground, the seconds from the start
        burst to the release burst, the ground run's peak acceleration, the mean climb
        from lift-off to the release, when throttle and mixture were down to 0 (the end
        pair), when the lever dropped, and the key events sent
    launch_summary.py TIMELINE.csv --check HEIGHT_LO HEIGHT_HI SECONDS_LO SECONDS_HI
        also checks that the release came within those bounds, that the ground run's peak
        acceleration was at most 1.15 g and the mean climb 9.5 to 12.5 m/s (the published
        ranges docs/flight-model.md cites), and that the lamp told the
        launch as a pilot sees it (green, yellow blinking while the airspeed is short of the
        wind's speed, steady yellow, red, off) and the lever went up and dropped; exit
        status 1 with the reasons when not
"""
import csv
import sys

# The trace prints key events by number: these are KEY_THROTTLE_FULL, the end of the
# start burst, KEY_ENGINE_AUTO_SHUTDOWN, the start of the release burst, and
# KEY_MIXTURE_LEAN, the first of the end pair once both levers read 0.
KEY_THROTTLE_FULL, KEY_ENGINE_AUTO_SHUTDOWN, KEY_MIXTURE_LEAN = 65596, 66531, 65778
GRAVITY = 9.80665
MOST_GROUND_RUN_G = 1.15
CLIMB_RANGE_MS = (9.5, 12.5)


def read_rows(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    for row in rows:
        row["ids"] = [int(e.split(":")[0]) for e in row["events"].split()]
        for key in ("time_s", "height_m", "speed_kmh", "wind_kmh"):
            row[key] = float(row[key])
        for key in ("lamp", "lever", "seconds"):
            row[key] = int(float(row[key])) if row[key] != "" else None
    return rows


def launch(rows):
    """The frames of the start burst, the first release burst and the lever's drop."""
    start = next((i for i, r in enumerate(rows) if KEY_THROTTLE_FULL in r["ids"] and KEY_ENGINE_AUTO_SHUTDOWN not in r["ids"]), None)
    if start is None:
        return None, None, None
    release = next((i for i in range(start, len(rows))
                    if KEY_ENGINE_AUTO_SHUTDOWN in rows[i]["ids"] and KEY_THROTTLE_FULL not in rows[i]["ids"]), None)
    if release is None:
        return start, None, None
    drop = next((i for i in range(release, len(rows)) if rows[i]["lever"] == 0), None)
    return start, release, drop


def lift_off(rows, start, release):
    """The first frame after the start burst with the glider off the ground."""
    return next((i for i in range(start, release + 1) if rows[i]["height_m"] > 0.0), None)


def peak_ground_g(rows, start, release):
    """The largest gain of airspeed from one frame to the next on the ground run, in g."""
    end = lift_off(rows, start, release) or release
    peak = 0.0
    for before, after in zip(rows[start:end], rows[start + 1:end + 1]):
        dt = after["time_s"] - before["time_s"]
        if dt > 0:
            peak = max(peak, (after["speed_kmh"] - before["speed_kmh"]) / 3.6 / dt / GRAVITY)
    return peak


def mean_climb(rows, start, release):
    """Metres per second from lift-off to the release burst."""
    up = lift_off(rows, start, release)
    if up is None or rows[release]["time_s"] <= rows[up]["time_s"]:
        return 0.0
    return (rows[release]["height_m"] - rows[up]["height_m"]) / (rows[release]["time_s"] - rows[up]["time_s"])


def runs(values):
    out = []
    for v in values:
        if not out or out[-1][0] != v:
            out.append([v, 0])
        out[-1][1] += 1
    return out


def check(rows, start, release, drop, bounds):
    problems = []
    if start is None or release is None:
        return ["no start burst" if start is None else "no release burst"]
    height = rows[release]["height_m"]
    seconds = rows[release]["time_s"] - rows[start]["time_s"]
    if not bounds[0] <= height <= bounds[1]:
        problems.append(f"released at {height:.1f} m, not within {bounds[0]}..{bounds[1]} m")
    if not bounds[2] <= seconds <= bounds[3]:
        problems.append(f"released {seconds:.1f} s after the start, not within {bounds[2]}..{bounds[3]} s")
    if drop is None:
        problems.append("the lever never dropped after the release")
    peak = peak_ground_g(rows, start, release)
    if peak > MOST_GROUND_RUN_G:
        problems.append(f"the ground run's peak acceleration was {peak:.2f} g, above {MOST_GROUND_RUN_G} g")
    climb = mean_climb(rows, start, release)
    if not CLIMB_RANGE_MS[0] <= climb <= CLIMB_RANGE_MS[1]:
        problems.append(f"the mean climb was {climb:.1f} m/s, not within {CLIMB_RANGE_MS[0]}..{CLIMB_RANGE_MS[1]} m/s")
    lamp_before = [r["lamp"] for r in rows[:start]]
    if not lamp_before or lamp_before[-1] != 3:
        problems.append("the lamp was not green at the start")
    pull = runs(r["lamp"] for r in rows[start + 1:release])
    # The pull: yellow and off alternating while the airspeed is not yet 1 km/h above the
    # wind's speed (in calm air no more than the blink's first yellow half), then steady
    # yellow up to the release.
    if not pull or any(v not in (0, 1) for v, _ in pull) or pull[0][0] != 1 or pull[-1][0] != 1:
        problems.append(f"the pull's lamp was not yellow, blinking, then steady: {pull[:12]}")
    elif pull[-1][1] * 2 < (release - start):
        problems.append("the lamp was steady yellow for less than half the pull")
    if drop is not None:
        red = {r["lamp"] for r in rows[release:drop]}
        if red != {2}:
            problems.append(f"the lamp was not red from the release to the lever's drop: {sorted(red)}")
        if rows[drop]["lamp"] != 0:
            problems.append("the lamp did not go off with the lever's drop")
    if any(r["lever"] != 1 for r in rows[start + 1:drop]):
        problems.append("the lever was not up throughout the launch")
    return problems


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    rows = read_rows(argv[1])
    start, release, drop = launch(rows)
    if len(argv) > 2 and argv[2] == "--check":
        bounds = [float(x) for x in argv[3:7]]
        if len(bounds) != 4:
            print(__doc__, file=sys.stderr)
            return 2
        problems = check(rows, start, release, drop, bounds)
        for p in problems:
            print("launch check:", p)
        if not problems:
            print(f"launch check: released at {rows[release]['height_m']:.1f} m, "
                  f"{rows[release]['time_s'] - rows[start]['time_s']:.1f} s after the start")
        return 1 if problems else 0

    if start is None:
        print("no launch was started")
        return 1
    if release is None:
        print("the launch started but was never released")
        return 1
    t0 = rows[start]["time_s"]
    print(f"release height reached: {rows[release]['height_m']:.1f} m above the start's ground")
    print(f"seconds to release:     {rows[release]['time_s'] - t0:.1f} s after the start burst")
    print(f"ground run's peak:      {peak_ground_g(rows, start, release):.2f} g")
    print(f"mean climb:             {mean_climb(rows, start, release):.1f} m/s from lift-off to the release")
    levers = next((i for i in range(release, len(rows)) if KEY_MIXTURE_LEAN in rows[i]["ids"]), None)
    if levers is not None:
        print(f"levers at 0:            {rows[levers]['time_s'] - t0:.1f} s after the start burst")
    if drop is not None:
        print(f"lever dropped:          {rows[drop]['time_s'] - t0:.1f} s after the start burst")
    if len(argv) > 2:
        with open(argv[2], encoding="utf-8", errors="replace") as f:
            events = sum(1 for line in f if line.startswith("event "))
        print(f"key events sent:        {events} (the whole script, from the trace)")
    else:
        print(f"key events sent:        {sum(len(r['ids']) for r in rows)} (in frames and clicks)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
