#!/usr/bin/python3
"""The example gauge of docs/own-gauge.md (examples/own_gauge/), built as its author
builds it, run on the bench: its script's trace as examples/own_gauge/own_gauge.trace
has it, nothing on standard error, and a snapshot that finds all its bitmaps.

    own_gauge_test.py BENCH MODULE EXAMPLE_DIR
"""
import pathlib
import subprocess
import sys
import tempfile


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    bench, module, example = argv[1], str(pathlib.Path(argv[2]).resolve()), pathlib.Path(argv[3])
    faults = []
    done = subprocess.run([bench, "run", "own_gauge.tws", "--module", module], cwd=example,
                          capture_output=True, timeout=600)
    expected = (example / "own_gauge.trace").read_bytes()
    if (done.returncode, done.stdout, done.stderr) != (0, expected, b""):
        faults.append(f"status {done.returncode}, standard error {done.stderr!r}, trace:\n"
                      f"{done.stdout.decode('utf-8', 'replace')}expected:\n{expected.decode()}")
    # Every bitmap the gauge names is in its note and read: a missing or unread one is told.
    with tempfile.TemporaryDirectory(prefix="tarnwick-own-gauge-") as folder:
        script = pathlib.Path(folder) / "picture.tws"
        script.write_text("install ALT\nframe\nclick ALT 72 6\nframe\nsnapshot panel.png\n")
        done = subprocess.run([bench, "run", str(script), "--module", module], cwd=folder,
                              capture_output=True, timeout=600)
        made = (pathlib.Path(folder) / "panel.png").exists()
    if done.returncode != 0 or done.stderr or not made:
        faults.append(f"snapshot: status {done.returncode}, standard error {done.stderr!r}, picture made: {made}")
    print("\n".join(faults) if faults else "ok: the example gauge runs as documented")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
