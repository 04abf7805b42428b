"""Reads the committed bitmaps and sounds back as a picture or sound tool would and
checks them against the figures the gauges and the sound layer rely on."""

import math
import os
import statistics
import struct
import unittest
import wave

from tarnwick_tests.geometry import GEOMETRY
from tarnwick_tests.host_tables import LAMP_PICTURES
from tarnwick_tests.resources import BITMAPS, LANGUAGE_EN_US, SOUNDS, Bitmap, read, resources_dir, rc_resources, riff_chunks

RES = resources_dir()
BLACK = (0, 0, 0)


def bitmap(name):
    return Bitmap(read(os.path.join(RES, name)))


def drawn_extent(bmp):
    cells = [(x, y) for y in range(bmp.height) for x in range(bmp.width) if bmp.visible(x, y)]
    xs, ys = [x for x, _ in cells], [y for _, y in cells]
    return min(xs), max(xs), min(ys), max(ys)


def assert_no_holes(test, bmp):
    """Every row's drawn pixels form one run: no pure black (transparent) hole inside."""
    for y in range(bmp.height):
        xs = [x for x in range(bmp.width) if bmp.visible(x, y)]
        if xs:
            test.assertEqual(len(xs), xs[-1] - xs[0] + 1, "transparent hole in row %d" % y)


def runs(values):
    """[(start, end)] of consecutive True values."""
    out, start = [], None
    for i, v in enumerate(values + [False]):
        if v and start is None:
            start = i
        elif not v and start is not None:
            out.append((start, i - 1))
            start = None
    return out


class BitmapFormat(unittest.TestCase):
    def test_every_bitmap_is_8_bit_palettised_uncompressed_in_its_size(self):
        for rid, name, width, height in BITMAPS:
            with self.subTest(hex(rid)):
                data = read(os.path.join(RES, name))
                bmp = Bitmap(data)
                self.assertEqual(bmp.file_size, len(data))
                self.assertEqual(bmp.header_size, 40)
                self.assertEqual((bmp.width, bmp.height), (width, height))
                self.assertEqual((bmp.planes, bmp.bits, bmp.compression), (1, 8, 0))
                self.assertEqual(len(bmp.palette), 256)
                self.assertEqual(bmp.pixel_offset, 14 + 40 + 256 * 4)
                self.assertEqual(len(data), bmp.pixel_offset + bmp.stride * height)

    def test_resource_script_numbers_each_file_in_us_english(self):
        language, entries = rc_resources(os.path.join(RES, "tarnwick.rc"))
        self.assertEqual(language, LANGUAGE_EN_US)
        expected = [("#2", rid, name) for rid, name, _, _ in BITMAPS] + [("SOUND", rid, name) for rid, name in SOUNDS]
        self.assertEqual(sorted(entries), sorted(expected))


class SwitchBitmaps(unittest.TestCase):
    def test_background_is_entirely_transparent(self):
        bmp = bitmap("bitmaps/switch_background.bmp")
        self.assertTrue(all(c == BLACK for row in bmp.rows for c in row))

    def test_lever_pictures(self):
        # name, red base rows, drawn rows, lever greys that must appear
        cases = [
            ("bitmaps/switch_down.bmp", (24, 46), (24, 70), [(186, 186, 186), (211, 211, 211)]),
            ("bitmaps/switch_up.bmp", (26, 48), (2, 48), [(97, 97, 97), (130, 130, 130)]),
        ]
        for name, base_rows, drawn_rows, greys in cases:
            with self.subTest(name):
                bmp = bitmap(name)
                x0, x1, y0, y1 = drawn_extent(bmp)
                self.assertEqual((x0, x1), (0, 24), "the base spans the full width")
                self.assertEqual((y0, y1), drawn_rows)
                red = [y for y in range(bmp.height) for x in range(bmp.width)
                       if bmp.at(x, y)[0] > bmp.at(x, y)[1] + 60]
                self.assertEqual((min(red), max(red)), base_rows)
                colours = {c for row in bmp.rows for c in row}
                for c in [(189, 45, 45), (105, 25, 25), (247, 247, 247)] + greys:
                    self.assertIn(c, colours)
                # The knob hangs below (down) or rises above (up) the base, on the centre line.
                knob_row = drawn_rows[1] if name.endswith("down.bmp") else drawn_rows[0]
                self.assertTrue(any(bmp.visible(x, knob_row) for x in (11, 12, 13)))
                assert_no_holes(self, bmp)


class LampBitmaps(unittest.TestCase):
    # Each picture of launch/lamp_pictures.h is lamp_STATE.bmp, in its glass colour.
    GLASS = {f"bitmaps/lamp_{state}.bmp": rgb for state, (_, rgb) in LAMP_PICTURES.items()}
    CX, CY = 99.5, 99.0

    def test_a_pictures_number_is_its_place_among_the_lamps_bitmaps(self):
        """The lamp gauge's icon value is the picture's number: the bitmaps follow the
        first one in the order of the pictures' numbers, one for each."""
        lamps = [(rid, name) for rid, name, _, _ in BITMAPS if name.startswith("bitmaps/lamp_")]
        first = min(rid for rid, _ in lamps)
        self.assertEqual(sorted(lamps),
                         sorted((first + number, f"bitmaps/lamp_{state}.bmp")
                                for state, (number, _) in LAMP_PICTURES.items()))

    def test_drawn_extent_and_transparent_surround(self):
        for name in self.GLASS:
            with self.subTest(name):
                bmp = bitmap(name)
                self.assertEqual(drawn_extent(bmp), (4, 194, 4, 193))
                for x, y in [(0, 0), (199, 0), (0, 203), (199, 203), (10, 10), (190, 190), (99, 200)]:
                    self.assertEqual(bmp.at(x, y), BLACK)
                assert_no_holes(self, bmp)

    def glass(self, bmp, r0, r1):
        return [bmp.at(x, y) for y in range(bmp.height) for x in range(bmp.width)
                if r0 <= math.hypot(x + 0.5 - self.CX, y + 0.5 - self.CY) < r1]

    def test_glass_colour_is_shaded_across_the_dome(self):
        for name, nominal in self.GLASS.items():
            with self.subTest(name):
                bmp = bitmap(name)
                dome = self.glass(bmp, 40.0, 60.0)
                median = tuple(statistics.median(c[k] for c in dome) for k in range(3))
                for k in range(3):
                    self.assertLess(abs(median[k] - nominal[k]), 40, "median glass colour %s" % (median,))
                self.assertGreater(len(set(dome)), 12, "the glass is shaded, not flat")

    def test_white_highlight_just_above_the_centre(self):
        for name in self.GLASS:
            with self.subTest(name):
                bmp = bitmap(name)
                white = [(x, y) for y in range(bmp.height) for x in range(bmp.width)
                         if bmp.at(x, y) == (255, 255, 255) and math.hypot(x + 0.5 - self.CX, y + 0.5 - self.CY) < 65]
                self.assertTrue(white)
                mx = sum(x for x, _ in white) / len(white)
                my = sum(y for _, y in white) / len(white)
                self.assertLess(abs(mx + 0.5 - self.CX), 6)
                self.assertTrue(self.CY - 45 < my < self.CY - 10, "highlight centre row %.1f" % my)
                self.assertLess(len(white), 600, "a small highlight")

    def test_only_the_glass_differs_between_states(self):
        pictures = [bitmap(name) for name in self.GLASS]
        for y in range(204):
            for x in range(200):
                if math.hypot(x + 0.5 - self.CX, y + 0.5 - self.CY) > 74:
                    self.assertEqual(len({p.at(x, y) for p in pictures}), 1, (x, y))


class SetupBitmap(unittest.TestCase):
    CASE = (66, 66, 66)
    FACE = (189, 189, 189)
    SEGMENT = (74, 74, 66)

    @classmethod
    def setUpClass(cls):
        cls.bmp = bitmap("bitmaps/setup_background.bmp")

    def test_case_is_opaque_and_dark_grey(self):
        bmp = self.bmp
        for y in range(4, bmp.height - 4):
            for x in range(4, bmp.width - 4):
                self.assertTrue(bmp.visible(x, y), (x, y))
        for x, y in [(8, 90), (250, 180), (395, 50), (486, 150), (250, 10)]:
            self.assertEqual(bmp.at(x, y), self.CASE, (x, y))

    def test_strip_between_the_buttons_is_case(self):
        for y in range(90, 95):
            for x in range(400, 482):
                self.assertEqual(self.bmp.at(x, y), self.CASE, (x, y))

    def test_raised_buttons_with_arrows(self):
        """Each button fills its click area (gauges/geometry.json) exactly."""
        bmp = self.bmp
        for (x0, top, w, h), points_up in ((GEOMETRY["setup"]["up_area"], True),
                                           (GEOMETRY["setup"]["down_area"], False)):
            with self.subTest(top=top):
                box = [(x, y) for y in range(top, top + h) for x in range(x0, x0 + w)]
                # The button occupies exactly its box: case all around it.
                for x in range(x0 - 1, x0 + w + 1):
                    self.assertEqual(bmp.at(x, top - 1), self.CASE)
                    self.assertEqual(bmp.at(x, top + h), self.CASE)
                for y in range(top, top + h):
                    self.assertEqual(bmp.at(x0 - 1, y), self.CASE)
                    self.assertEqual(bmp.at(x0 + w, y), self.CASE)
                    self.assertNotEqual(bmp.at(x0, y), self.CASE)
                    self.assertNotEqual(bmp.at(x0 + w - 1, y), self.CASE)
                lum = {p: sum(bmp.at(*p)) / 3 for p in box}
                self.assertGreater(statistics.median(lum.values()), 150, "light-grey face")
                # Raised: the upper-left bevel is lighter than the lower-right one.
                self.assertGreater(lum[(x0 + 3, top + h // 2)], lum[(x0 + w - 4, top + h // 2)] + 60)
                self.assertGreater(lum[(x0 + w // 2, top + 3)], lum[(x0 + w // 2, top + h - 4)] + 60)
                widths = [sum(1 for x in range(x0 + 6, x0 + w - 6) if lum[(x, y)] < 80)
                          for y in range(top + 6, top + h - 6)]
                rows = [w for w in widths if w > 0]
                self.assertGreater(len(rows), 25)
                self.assertEqual(rows == sorted(rows), points_up)
                self.assertEqual(rows == sorted(rows, reverse=True), not points_up)

    def test_lcd_window_holds_four_always_on_eights(self):
        """The window is the height text's box (gauges/geometry.json)."""
        bmp = self.bmp
        x0, y0, w, h = GEOMETRY["setup"]["height_text"]
        xs, ys_in = range(x0, x0 + w), range(y0, y0 + h)
        window = [bmp.at(x, y) for y in ys_in for x in xs]
        self.assertGreater(window.count(self.FACE), len(window) // 2)
        self.assertIn(self.SEGMENT, window)
        for x in xs:
            self.assertNotEqual(bmp.at(x, y0 - 2), self.FACE)
            self.assertNotEqual(bmp.at(x, y0 + h + 1), self.FACE)

        def dark(x, y):
            return sum(bmp.at(x, y)) / 3 < 130

        ys = [y for y in ys_in if any(dark(x, y) for x in xs)]
        top, bottom = min(ys), max(ys)
        upper, lower = top + (bottom - top) // 4, bottom - (bottom - top) // 4
        for y in (upper, lower):
            verticals = runs([dark(x, y) for x in xs])
            self.assertEqual(len(verticals), 8, "two vertical segments in each of four cells, row %d" % y)
        cells = runs([dark(x, upper) for x in xs])
        for left, right in zip(cells[0::2], cells[1::2]):
            x = x0 + (left[1] + right[0]) // 2
            horizontals = runs([dark(x, y) for y in ys_in])
            self.assertEqual(len(horizontals), 3, "top, middle and bottom segments at column %d" % x)


class DisplayBitmap(unittest.TestCase):
    def test_white_face_in_a_two_pixel_black_frame(self):
        bmp = bitmap("bitmaps/display_background.bmp")
        for y in range(bmp.height):
            for x in range(bmp.width):
                frame = x < 2 or y < 2 or x >= bmp.width - 2 or y >= bmp.height - 2
                self.assertEqual(bmp.at(x, y), BLACK if frame else (255, 255, 255), (x, y))


def samples(name):
    with wave.open(os.path.join(RES, name), "rb") as w:
        n, ch = w.getnframes(), w.getnchannels()
        flat = struct.unpack("<%dh" % (n * ch), w.readframes(n))
    return [list(flat[c::ch]) for c in range(ch)]


def rms(xs):
    return math.sqrt(sum(v * v for v in xs) / len(xs))


class SoundFiles(unittest.TestCase):
    # name, channels, rate, frames, seconds, fmt chunk size, chunk order
    TABLE = [
        ("sounds/switch.wav", 2, 22050, 755, 0.034, 16, [b"fmt ", b"data", b"LIST"]),
        ("sounds/release.wav", 1, 8000, 9232, 1.154, 18, [b"fmt ", b"data"]),
        ("sounds/warning.wav", 2, 44100, 22050, 0.5, 18, [b"fmt ", b"data"]),
    ]

    def test_formats_lengths_and_chunk_layouts(self):
        for name, channels, rate, frames, seconds, fmt_size, order in self.TABLE:
            with self.subTest(name):
                with wave.open(os.path.join(RES, name), "rb") as w:
                    self.assertEqual((w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getnframes()),
                                     (channels, rate, 2, frames))
                    self.assertEqual(round(w.getnframes() / w.getframerate(), 3), seconds)
                chunks = riff_chunks(read(os.path.join(RES, name)))
                self.assertEqual([tag for tag, _ in chunks], order)
                fmt = dict(chunks)[b"fmt "]
                self.assertEqual(len(fmt), fmt_size)
                self.assertEqual(struct.unpack_from("<HHIIHH", fmt),
                                 (1, channels, rate, rate * channels * 2, channels * 2, 16))
                if fmt_size == 18:
                    self.assertEqual(struct.unpack_from("<H", fmt, 16)[0], 0, "cbSize")
                self.assertEqual(len(dict(chunks)[b"data"]), frames * channels * 2)

    def test_click_has_a_text_list_behind_its_data(self):
        listing = dict(riff_chunks(read(os.path.join(RES, "sounds/switch.wav"))))[b"LIST"]
        self.assertEqual(listing[:4], b"INFO")
        tag, length = struct.unpack_from("<4sI", listing, 4)
        self.assertTrue(tag.isalpha() and tag.isupper())
        self.assertGreater(length, 1)

    def test_click_is_a_short_transient_that_dies_away(self):
        for channel in samples("sounds/switch.wav"):
            self.assertGreater(max(abs(v) for v in channel), 8000)
            self.assertGreater(rms(channel[:220]), 8 * rms(channel[-110:]))
            self.assertLess(abs(channel[-1]), 64)

    def test_release_noise_has_two_bursts_and_a_fading_tail(self):
        (noise,) = samples("sounds/release.wav")
        rate = 8000

        def window(t0, t1):
            return rms(noise[int(t0 * rate):int(t1 * rate)])

        first, gap, second = window(0.01, 0.14), window(0.20, 0.33), window(0.37, 0.67)
        self.assertGreater(first, 5 * gap)
        self.assertGreater(second, 1.5 * first)
        tail = [window(t, t + 0.07) for t in (0.70, 0.77, 0.84, 0.91, 0.98, 1.05)]
        self.assertEqual(tail, sorted(tail, reverse=True), "the tail fades")
        self.assertLess(window(1.10, 1.154), 0.02 * second)

    def test_warning_is_a_steady_500_hz_tone(self):
        left, right = samples("sounds/warning.wav")
        self.assertEqual(left, right)
        self.assertEqual(max(abs(v) for v in left), 8192)
        ups = [i for i in range(1, len(left)) if left[i - 1] < 0 <= left[i]]
        period = (ups[-1] - ups[0]) / (len(ups) - 1)
        self.assertAlmostEqual(44100 / period, 500.0, delta=0.5)
        # No fade: the first and the last cycle already reach the full peak.
        self.assertGreaterEqual(max(abs(v) for v in left[:89]), 8191)
        self.assertGreaterEqual(max(abs(v) for v in left[-89:]), 8191)


if __name__ == "__main__":
    unittest.main()
