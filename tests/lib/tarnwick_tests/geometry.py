"""The gauges' sizes and places, as gauges/geometry.json writes them once for the module,
the resource generator and the tests: {gauge: {member: number, [x, y] or [x, y, w, h]}}."""

import json
import pathlib

ROOT = pathlib.Path(__file__).resolve().parents[3]
GEOMETRY = json.loads((ROOT / "gauges" / "geometry.json").read_text())


def size(gauge):
    """(width, height) of the gauge's pictures in pixels."""
    return tuple(GEOMETRY[gauge]["size"])


def bitmap_size(file_name):
    """(width, height) of a bitmap of the resource script, named after its gauge
    (bitmaps/GAUGE_....bmp)."""
    return size(pathlib.PurePosixPath(file_name).name.split("_")[0])


def display_lines():
    """The display's line boxes, (x, y, width, height), top to bottom."""
    display = GEOMETRY["display"]
    x, y, width, height = display["first_line"]
    return [(x, y + display["line_pitch"] * n, width, height) for n in range(display["lines"])]
