#!/usr/bin/python3
"""Flies examples/demo.tws on the bench with its timeline and checks the launch.

    demo_launch_test.py BENCH DEMO.tws [--picture]

The release must come above the 450 m release height and within 10 m of it (frames of
50 ms at the model's climb of about 10 m/s near 450 m give about half a metre), and
36 to 44 s after the start burst (the model needs 41.0 s); the ground run's peak
acceleration at most 1.15 g and the mean climb from lift-off to the release 9.5 to
12.5 m/s. The lamp, the lever and the second counter must tell the launch
(tools/launch_summary.py --check). With --picture
the timeline's PNG must be drawn too.
"""
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
SUMMARY = HERE.parent.parent / "tools" / "launch_summary.py"
BOUNDS = ["450", "460", "36", "44"]


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    bench, script = argv[1], argv[2]
    picture = len(argv) == 4 and argv[3] == "--picture"
    with tempfile.TemporaryDirectory() as out:
        out = pathlib.Path(out)
        csv, png = out / "timeline.csv", out / "timeline.png"
        args = [bench, "run", script, "--timeline-csv", str(csv)]
        if picture:
            args += ["--timeline", str(png)]
        run = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if run.returncode != 0:
            print(run.stderr.decode(errors="replace"))
            print(f"bench exit status {run.returncode}")
            return 1
        failed = False
        check = subprocess.run([sys.executable, str(SUMMARY), str(csv), "--check", *BOUNDS])
        failed = check.returncode != 0
        # The second counter on the display must have counted through the launch.
        seconds = [line.split(",")[6] for line in csv.read_text().splitlines()[1:]]
        if not seconds or max(int(s) for s in seconds if s) < 45:
            print("the display's second counter did not count through the launch and its tail")
            failed = True
        if picture:
            data = png.read_bytes() if png.exists() else b""
            if not data.startswith(b"\x89PNG\r\n\x1a\n") or len(data) < 20000:
                print(f"no timeline picture drawn ({len(data)} bytes)")
                failed = True
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
