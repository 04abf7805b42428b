"""Small independent readers for the resource tests: a BMP decoder, a RIFF chunk walker,
the resource script's resource lines, and the table of resources the module must carry."""

import os
import re
import struct

from tarnwick_tests.geometry import ROOT, bitmap_size

# id, file, width, height (bitmaps) -- what the gauges and sounds are built on; each
# bitmap is as large as its gauge (gauges/geometry.json).
BITMAPS = [(rid, name, *bitmap_size(name)) for rid, name in [
    (0x1000, "bitmaps/switch_background.bmp"),
    (0x1001, "bitmaps/switch_down.bmp"),
    (0x1002, "bitmaps/switch_up.bmp"),
    (0x1100, "bitmaps/display_background.bmp"),
    (0x1200, "bitmaps/lamp_off.bmp"),
    (0x1201, "bitmaps/lamp_yellow.bmp"),
    (0x1202, "bitmaps/lamp_red.bmp"),
    (0x1203, "bitmaps/lamp_green.bmp"),
    (0x1300, "bitmaps/setup_background.bmp"),
]]
SOUNDS = [
    (0x1400, "sounds/switch.wav"),
    (0x1500, "sounds/release.wav"),
    (0x1600, "sounds/warning.wav"),
]
LANGUAGE_EN_US = 0x0409
BITMAP_FILE_HEADER_SIZE = 14


def resources_dir():
    return os.environ.get("TARNWICK_RESOURCES_DIR", str(ROOT / "resources"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Bitmap:
    """An 8-bit palettised, uncompressed Windows BMP, decoded to rows of RGB tuples."""

    def __init__(self, data):
        magic, self.file_size, _, _, self.pixel_offset = struct.unpack_from("<2sIHHI", data, 0)
        if magic != b"BM":
            raise ValueError("not a BMP file")
        (self.header_size, self.width, height, self.planes, self.bits, self.compression, self.image_size,
         _, _, self.colours_used, _) = struct.unpack_from("<IiiHHIIiiII", data, 14)
        self.bottom_up = height > 0
        self.height = abs(height)
        entries = self.colours_used or (1 << self.bits)
        pal_at = 14 + self.header_size
        self.palette = [(data[pal_at + 4 * i + 2], data[pal_at + 4 * i + 1], data[pal_at + 4 * i])
                        for i in range(entries)]
        self.stride = (self.width * self.bits + 31) // 32 * 4
        self.rows = []
        for y in range(self.height):
            stored = self.height - 1 - y if self.bottom_up else y
            at = self.pixel_offset + stored * self.stride
            self.rows.append([self.palette[i] for i in data[at:at + self.width]])

    def at(self, x, y):
        return self.rows[y][x]

    def visible(self, x, y):
        return self.rows[y][x] != (0, 0, 0)


def riff_chunks(data):
    """[(tag, payload)] of a RIFF WAVE file, walked in file order."""
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a RIFF WAVE file")
    size = struct.unpack_from("<I", data, 4)[0]
    if size + 8 != len(data):
        raise ValueError("RIFF size %d does not match the file's %d bytes" % (size, len(data)))
    chunks, at = [], 12
    while at < len(data):
        tag, length = struct.unpack_from("<4sI", data, at)
        chunks.append((tag, data[at + 8:at + 8 + length]))
        at += 8 + length + (length & 1)
    if at != len(data):
        raise ValueError("chunks overrun the file")
    return chunks


RC_RESOURCE = re.compile(r'^\s*(0x[0-9A-Fa-f]+|\d+)\s+(BITMAP|SOUND)\s+"([^"]+)"')
RC_LANGUAGE = re.compile(r"^\s*LANGUAGE\s+(0x[0-9A-Fa-f]+|\d+)\s*,\s*(0x[0-9A-Fa-f]+|\d+)")


def rc_resources(path):
    """(language, [(type, id, file)]) from the resource script's one-line resources."""
    language, entries = None, []
    with open(path, encoding="ascii") as f:
        for line in f:
            m = RC_LANGUAGE.match(line)
            if m:
                language = int(m.group(1), 0) | (int(m.group(2), 0) << 10)
                continue
            m = RC_RESOURCE.match(line)
            if m:
                entries.append(("#2" if m.group(2) == "BITMAP" else "SOUND", int(m.group(1), 0), m.group(3)))
    return language, entries


def expected_resources(res_dir):
    """{(type, id): bytes} as a Windows resource compiler stores them."""
    out = {}
    for rid, name, _, _ in BITMAPS:
        out[("#2", rid)] = read(os.path.join(res_dir, name))[BITMAP_FILE_HEADER_SIZE:]
    for rid, name in SOUNDS:
        out[("SOUND", rid)] = read(os.path.join(res_dir, name))
    return out
