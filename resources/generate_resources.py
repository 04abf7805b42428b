#!/usr/bin/python3
"""Draws the module's bitmaps and synthesises its sounds.

Output is a pure function of this file: rendering uses only float arithmetic and a
fixed-seed generator of our own, so a run on any machine rewrites the committed files
byte for byte. Usage: generate_resources.py [OUTPUT_DIR] (default: this directory).
"""

import json
import math
import os
import struct
import sys

# The gauges' sizes and places, which the pictures are drawn to (the module's records and
# the tests read the same file).
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gauges", "geometry.json")) as _f:
    GEOMETRY = json.load(_f)

# ---------------------------------------------------------------------------------------
# Randomness: xorshift32 with a fixed seed, so the sequence never depends on a library.


class XorShift32:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next_u32(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x

    def uniform(self):
        """Uniform in [-1, 1)."""
        return self.next_u32() / 2147483648.0 - 1.0


# ---------------------------------------------------------------------------------------
# Painting. Shapes are signed distance functions in pixel units (negative inside); a
# pixel's coverage is 0.5 - distance at its centre, which anti-aliases every edge. The
# canvas keeps premultiplied colour plus coverage, so the outer silhouette is cut at half
# coverage instead of being blended into black, which the host would see as holes.


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def scale(c, k):
    return tuple(x * k for x in c)


def smoothstep(e0, e1, x):
    t = clamp((x - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.rgb = [[0.0, 0.0, 0.0] for _ in range(width * height)]
        self.alpha = [0.0] * (width * height)

    def paint(self, sdf, colour, box=None):
        """Composites colour(x, y) over the canvas where sdf(x, y) < 0.5."""
        x0, y0, x1, y1 = box if box else (0, 0, self.width, self.height)
        x0, y0 = max(0, int(math.floor(x0)) - 1), max(0, int(math.floor(y0)) - 1)
        x1, y1 = min(self.width, int(math.ceil(x1)) + 1), min(self.height, int(math.ceil(y1)) + 1)
        for py in range(y0, y1):
            cy = py + 0.5
            row = py * self.width
            for px in range(x0, x1):
                cx = px + 0.5
                cov = clamp(0.5 - sdf(cx, cy))
                if cov <= 0.0:
                    continue
                col = colour(cx, cy)
                i = row + px
                acc = self.rgb[i]
                keep = 1.0 - cov
                acc[0] = acc[0] * keep + col[0] * cov
                acc[1] = acc[1] * keep + col[1] * cov
                acc[2] = acc[2] * keep + col[2] * cov
                self.alpha[i] = self.alpha[i] * keep + cov

    def pixels(self):
        """Final colours: None where transparent, else an RGB tuple that is never black."""
        out = []
        for acc, a in zip(self.rgb, self.alpha):
            if a < 0.5:
                out.append(None)
                continue
            c = tuple(int(round(clamp(v / a, 0.0, 255.0))) for v in acc)
            out.append(c if c != (0, 0, 0) else (1, 1, 1))
        return out


def flat(c):
    return lambda x, y: c


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ellipse(cx, cy, rx, ry):
    k = min(rx, ry)
    return lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * k


def ring(outer, inner):
    return lambda x, y: max(outer(x, y), -inner(x, y))


def intersect(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def polygon(points):
    """Convex polygon, points in either winding."""
    edges = []
    n = len(points)
    area = sum(points[i][0] * points[(i + 1) % n][1] - points[(i + 1) % n][0] * points[i][1] for i in range(n))
    sign = 1.0 if area > 0 else -1.0
    for i in range(n):
        (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        length = math.hypot(ex, ey)
        nx, ny = sign * ey / length, -sign * ex / length  # outward normal
        edges.append((nx, ny, nx * ax + ny * ay))
    return lambda x, y: max(nx * x + ny * y - c for nx, ny, c in edges)


def rect(x0, y0, x1, y1):
    return polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])


def bounds(points, pad=1.0):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs) - pad, min(ys) - pad, max(xs) + pad, max(ys) + pad)


# ---------------------------------------------------------------------------------------
# 8-bit palettised output: colours that the artwork fixes keep their exact values, the
# rest share what is left of the 256 entries by median cut. Entry 0 is the transparent
# black.


def median_cut(colours, count):
    """colours: list of (rgb, weight). Returns up to count representative colours."""

    def split_score(box):
        if len(box) < 2:
            return (0.0, 0)
        weight = math.sqrt(sum(w for _, w in box))
        spans = [max(c[k] for c, _ in box) - min(c[k] for c, _ in box) for k in range(3)]
        axis = max(range(3), key=lambda k: spans[k])
        return (spans[axis] * weight, axis)

    boxes = [(colours, split_score(colours))]
    while len(boxes) < count:
        best = max(range(len(boxes)), key=lambda i: boxes[i][1][0])
        if boxes[best][1][0] <= 0:
            break
        box, (_, axis) = boxes.pop(best)
        box = sorted(box, key=lambda c: (c[0][axis], c[0]))
        total = sum(w for _, w in box)
        acc, cut = 0, len(box) - 1
        for i, (_, w) in enumerate(box):
            acc += w
            if acc * 2 >= total:
                cut = min(i + 1, len(box) - 1)
                break
        for part in (box[:cut], box[cut:]):
            boxes.append((part, split_score(part)))
    reps = []
    for box, _ in boxes:
        total = sum(w for _, w in box)
        reps.append(tuple(int(round(sum(c[k] * w for c, w in box) / total)) for k in range(3)))
    return reps


def palettise(pixels, keys, shared=None, shared_entries=0):
    """Maps pixels (RGB or None) onto 256 entries. Pixels for which shared(i) holds take
    their entries from a part of the palette built from those pixels alone, so pictures
    whose shared parts are drawn alike get identical colours there."""

    def tally(select):
        counts = {}
        for i, p in enumerate(pixels):
            if p is not None and select(i):
                counts[p] = counts.get(p, 0) + 1
        return counts

    def reduce(counts, size):
        colours = sorted(counts.items())
        if len(colours) <= size:
            return [c for c, _ in colours]
        return median_cut(colours, size)

    def nearest(c, candidates):
        return min(candidates, key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], c)))

    counts = tally(lambda i: True)
    keys = [k for k in keys if k in counts]
    shared_counts = tally(shared) if shared else {}
    palette = [(0, 0, 0)] + keys
    palette += reduce({c: n for c, n in shared_counts.items() if c not in keys}, shared_entries)
    shared_part = range(1, len(palette))
    palette += reduce({c: n for c, n in counts.items() if c not in keys and c not in shared_counts},
                      256 - len(palette))
    palette = [p if i == 0 or p != (0, 0, 0) else (1, 1, 1) for i, p in enumerate(palette)]
    lookup = {(0, 0, 0): 0}
    for i, k in enumerate(keys):
        lookup[k] = i + 1
    for c in sorted(shared_counts):
        lookup.setdefault(c, nearest(c, shared_part))
    everything = range(1, len(palette))
    for c in sorted(counts):
        if c not in lookup:
            lookup[c] = nearest(c, everything)
    indices = bytes(0 if p is None else lookup[p] for p in pixels)
    return palette + [(0, 0, 0)] * (256 - len(palette)), indices


def bmp_bytes(width, height, palette, indices):
    stride = (width + 3) & ~3
    image = bytearray()
    for row in range(height - 1, -1, -1):  # bottom-up
        image += indices[row * width:(row + 1) * width] + bytes(stride - width)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    offset = 14 + 40 + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(image), 2835, 2835, 256, 0)
    return header + info + pal + bytes(image)


def render(canvas, keys=(), shared=None, shared_entries=0):
    palette, indices = palettise(canvas.pixels(), list(keys), shared, shared_entries)
    return bmp_bytes(canvas.width, canvas.height, palette, indices)


# ---------------------------------------------------------------------------------------
# Switch: a red round base with a toggle lever, 25 x 73. The lever-up picture is the
# lever-down geometry mirrored top to bottom, lit from the same side.

BASE_RED = (189, 45, 45)
BASE_RING = (105, 25, 25)
LEVER_LIGHT = (211, 211, 211)
LEVER_MID = (186, 186, 186)
KNOB_GLINT = (247, 247, 247)
LEVER_DARK = (130, 130, 130)
LEVER_DARKER = (97, 97, 97)


def switch_background():
    return render(Canvas(*GEOMETRY["switch"]["size"]))


def switch_picture(up):
    c = Canvas(*GEOMETRY["switch"]["size"])
    H = float(c.height)

    def fy(y):  # geometry is drawn for the lever down and mirrored for up
        return H - y if up else y

    def shape(sdf):
        return lambda x, y: sdf(x, fy(y))

    cx, cy = 12.5, 35.5
    base = ellipse(cx, cy, 12.5, 11.5)

    def base_colour(x, y):
        # Flat enamel with a soft lit rim top left and a shadowed rim bottom right.
        dx, dy = (x - cx) / 12.5, (y - (H - cy if up else cy)) / 11.5
        r = math.hypot(dx, dy)
        rim = smoothstep(0.72, 1.0, r)
        if rim <= 0.0:
            return BASE_RED
        light = clamp(-(dx + dy) / max(r, 1e-9) * 0.7071)
        shade = clamp((dx + dy) / max(r, 1e-9) * 0.7071)
        col = mix(BASE_RED, (226, 92, 88), rim * light)
        return mix(col, (140, 32, 32), rim * shade)

    c.paint(shape(base), base_colour, (0, 0, 25, 73))
    c.paint(shape(ring(circle(cx, cy, 7.6), circle(cx, cy, 5.4))), flat(BASE_RING), (0, 0, 25, 73))
    # The bushing the lever comes out of.
    c.paint(shape(circle(cx, cy, 5.4)), lambda x, y: mix((96, 24, 24), (150, 40, 40), clamp((cx - x) / 6 + 0.5)),
            (0, 0, 25, 73))

    light, mid = (LEVER_DARK, LEVER_DARKER) if up else (LEVER_LIGHT, LEVER_MID)
    # Tapered shaft from the bushing to the knob, lit side left, shaded side right.
    shaft_pts = [(cx - 3.2, cy), (cx + 3.2, cy), (cx + 2.2, 63.0), (cx - 2.2, 63.0)]
    shaft = polygon(shaft_pts)
    c.paint(shape(shaft), lambda x, y: light if x < cx - 0.4 else mix(light, mid, clamp((x - cx + 0.4) / 1.2)),
            (0, 0, 25, 73))
    # The lever's rounded root in the bushing.
    c.paint(shape(circle(cx, cy, 3.2)), lambda x, y: light if x < cx - 0.4 else mid, (0, 0, 25, 73))
    # Ball knob; lowest drawn row 70 (row 2 when up).
    kx, ky, kr = 12.5, 65.0, 5.8
    knob = circle(kx, ky, kr)

    ky_screen = H - ky if up else ky
    bands = ((-0.95, LEVER_MID), (-0.35, LEVER_DARK), (9.0, LEVER_DARKER)) if up else \
        ((-0.35, LEVER_LIGHT), (9.0, LEVER_MID))

    def knob_colour(x, y):
        # Lit from the top left whichever way the lever points: bands of grey across
        # the ball, softened over a pixel, and a glint.
        dx, dy = (x - kx) / kr, (y - ky_screen) / kr
        s = dx + dy
        col = bands[-1][1]
        for limit, band in reversed(bands[:-1]):
            col = mix(band, col, smoothstep(limit - 0.12, limit + 0.12, s))
        g = math.hypot(dx + 0.35, dy + 0.4)
        return mix(KNOB_GLINT, col, smoothstep(0.28, 0.4, g))

    c.paint(shape(knob), knob_colour, (0, 0, 25, 73))
    keys = [BASE_RED, BASE_RING, LEVER_LIGHT, LEVER_MID, KNOB_GLINT, LEVER_DARK, LEVER_DARKER]
    return render(c, keys)


# ---------------------------------------------------------------------------------------
# Lamp: chrome bezel and a domed glass, drawn over rows 4..193, cols 4..194.

LAMP_CX, LAMP_CY = 99.5, 99.0
LAMP_RX, LAMP_RY = 95.5, 95.0
BEZEL_INNER = 77.0
SEAT_INNER = 71.0
LIGHT_DIR = (-0.45, -0.62, 0.64)


def normalise(v):
    n = math.sqrt(sum(a * a for a in v))
    return tuple(a / n for a in v)


def chrome(nx, ny, nz):
    """A polished surface reflecting a bright sky above a dark floor, with a sun glint."""
    l = normalise(LIGHT_DIR)
    # Reflect the view ray (0, 0, -1) about the normal.
    ry = 2.0 * nz * ny
    sky = smoothstep(-0.25, 0.35, -ry)
    base = mix((58, 60, 66), (226, 230, 236), sky)
    h = normalise((l[0], l[1], l[2] + 1.0))
    specular = max(0.0, nx * h[0] + ny * h[1] + nz * h[2]) ** 60
    diffuse = max(0.0, nx * l[0] + ny * l[1] + nz * l[2])
    col = scale(base, 0.55 + 0.5 * diffuse)
    return mix(col, (255, 255, 255), clamp(specular * 1.2))


def lamp_picture(glass, lit):
    c = Canvas(*GEOMETRY["lamp"]["size"])
    outer = ellipse(LAMP_CX, LAMP_CY, LAMP_RX, LAMP_RY)
    r_out = (LAMP_RX + LAMP_RY) / 2.0

    def bezel_colour(x, y):
        dx, dy = x - LAMP_CX, y - LAMP_CY
        r = math.hypot(dx, dy)
        t = clamp((r - BEZEL_INNER) / (r_out - BEZEL_INNER))
        # A rounded lip: the surface tilts inward near the glass and outward at the rim.
        tilt = 0.92 * math.sin((t - 0.45) * math.pi * 0.98)
        ux, uy = (dx / r, dy / r) if r > 0 else (0.0, 0.0)
        nz = math.sqrt(max(0.0, 1.0 - tilt * tilt))
        return chrome(ux * tilt, uy * tilt, nz)

    c.paint(outer, bezel_colour, (0, 0, c.width, c.height))
    # A thin groove where bezel and seat meet.
    c.paint(ring(circle(LAMP_CX, LAMP_CY, BEZEL_INNER + 0.6), circle(LAMP_CX, LAMP_CY, BEZEL_INNER - 0.6)),
            flat((86, 88, 92)), (0, 0, c.width, c.height))

    def seat_colour(x, y):
        # Dark seat ring, shadowed on the lit side by the bezel's lip.
        dx, dy = x - LAMP_CX, y - LAMP_CY
        r = math.hypot(dx, dy) or 1.0
        side = clamp(0.5 + 0.5 * (dx + dy) / r * 0.7071)
        return mix((22, 22, 24), (48, 48, 52), side)

    c.paint(ring(circle(LAMP_CX, LAMP_CY, BEZEL_INNER - 0.6), circle(LAMP_CX, LAMP_CY, SEAT_INNER)),
            seat_colour, (0, 0, c.width, c.height))

    R = SEAT_INNER
    l = normalise(LIGHT_DIR)

    def glass_colour(x, y):
        dx, dy = (x - LAMP_CX) / R, (y - LAMP_CY) / R
        rho = min(1.0, math.hypot(dx, dy))
        nz = math.sqrt(max(0.0, 1.0 - rho * rho))
        lambert = max(0.0, dx * l[0] + dy * l[1] + nz * l[2])
        # Fine concentric lens rings, barely visible.
        lens = 1.0 + 0.035 * math.cos(rho * R * 2.0 * math.pi / 6.0) * smoothstep(0.1, 0.3, rho)
        if lit:
            glow = 0.62 + 0.5 * nz ** 0.7 + 0.12 * lambert
            col = scale(glass, glow * lens)
            core = clamp(nz ** 6 * 0.35)
            col = mix(col, (255, 255, 235), core)
        else:
            col = scale(glass, (0.5 + 0.62 * lambert) * lens)
        col = tuple(clamp(v, 0.0, 255.0) for v in col)
        # Highlight: a small white window reflection just above the centre.
        hx, hy = (x - LAMP_CX) / 15.0, (y - (LAMP_CY - 30.0)) / 8.5
        hd = math.hypot(hx, hy)
        if hd < 1.0:
            col = mix(col, (255, 255, 255), clamp((1.0 - hd) * 2.2))
        # A faint crescent reflection low on the dome.
        cd = math.hypot((x - LAMP_CX - 14.0) / 34.0, (y - LAMP_CY - 40.0) / 12.0)
        if cd < 1.0 and (y - LAMP_CY) > 30.0:
            col = mix(col, (255, 255, 255), 0.16 * (1.0 - cd))
        return col

    c.paint(circle(LAMP_CX, LAMP_CY, SEAT_INNER), glass_colour, (0, 0, c.width, c.height))
    # Bezel and seat are the same in every state: give them their own palette part.
    outside_glass = lambda i: math.hypot(i % c.width + 0.5 - LAMP_CX, i // c.width + 0.5 - LAMP_CY) > SEAT_INNER + 1.5
    return render(c, [(255, 255, 255)], outside_glass, 110)


LAMP_GLASS = {
    "lamp_off": ((159, 142, 99), False),
    "lamp_yellow": ((255, 255, 99), True),
    "lamp_red": ((255, 0, 0), True),
    "lamp_green": ((16, 206, 0), True),
}


# ---------------------------------------------------------------------------------------
# Selector: dark case, LCD window with four always-on 7-segment cells, two raised
# buttons: the height text's box and the two click areas.

CASE = (66, 66, 66)
LCD_FACE = (189, 189, 189)
SEGMENT = (74, 74, 66)
BUTTON_FACE = (200, 200, 200)
ARROW = (44, 44, 44)
_x, _y, _w, _h = GEOMETRY["setup"]["height_text"]
LCD_BOX = (_x, _y, _x + _w, _y + _h)  # x0, y0, x1, y1 (exclusive): the height's text
BUTTONS = tuple(tuple(GEOMETRY["setup"][area][:2]) for area in ("up_area", "down_area"))
BUTTON_SIZE = GEOMETRY["setup"]["up_area"][2]


def seven_segment_cell(x0, y0, w, h, t, slant):
    """Convex polygons of the seven segments of one digit cell, top-left at (x0, y0)."""
    gap = 1.6
    half = t / 2.0
    ym = y0 + h / 2.0

    def horizontal(y):
        a, b = x0 + half + gap, x0 + w - half - gap
        return [(a, y), (a + half, y - half), (b - half, y - half), (b, y), (b - half, y + half), (a + half, y + half)]

    def vertical(x, ya, yb):
        a, b = ya + half + gap, yb - half - gap
        return [(x, a), (x + half, a + half), (x + half, b - half), (x, b), (x - half, b - half), (x - half, a + half)]

    segs = [
        horizontal(y0 + half), horizontal(ym), horizontal(y0 + h - half),
        vertical(x0 + half, y0 + half, ym), vertical(x0 + w - half, y0 + half, ym),
        vertical(x0 + half, ym, y0 + h - half), vertical(x0 + w - half, ym, y0 + h - half),
    ]
    return [[(x + slant * (ym - y), y) for x, y in s] for s in segs]


def setup_background():
    W, H = GEOMETRY["setup"]["size"]
    c = Canvas(W, H)
    # Case with rounded corners and a narrow bevel along its edge.
    rr = 6.0
    body = lambda x, y: (math.hypot(max(abs(x - W / 2) - (W / 2 - rr), 0.0), max(abs(y - H / 2) - (H / 2 - rr), 0.0))
                         + min(max(abs(x - W / 2) - (W / 2 - rr), abs(y - H / 2) - (H / 2 - rr)), 0.0) - rr)

    def case_colour(x, y):
        inset = -body(x, y)
        if inset >= 2.5:
            return CASE
        # Lit where the edge faces up or left, shadowed where it faces down or right.
        gx, gy = body(x + 0.5, y) - body(x - 0.5, y), body(x, y + 0.5) - body(x, y - 0.5)
        edge = 1.0 - smoothstep(0.5, 2.5, inset)
        return mix(CASE, (104, 104, 104) if gx + gy < 0 else (38, 38, 38), edge)

    c.paint(body, case_colour)

    # Sunken LCD window: a dark lip above and left, a lighter one below and right.
    x0, y0, x1, y1 = LCD_BOX
    c.paint(rect(x0 - 3, y0 - 3, x1 + 3, y1 + 3), flat((92, 92, 92)), (x0 - 4, y0 - 4, x1 + 4, y1 + 4))
    for lip in ([(x0 - 3, y0 - 3), (x1 + 3, y0 - 3), (x1, y0), (x0, y0)],
                [(x0 - 3, y0 - 3), (x0, y0), (x0, y1), (x0 - 3, y1 + 3)]):
        c.paint(polygon(lip), flat((34, 34, 34)), bounds(lip))

    def lcd_colour(x, y):
        # The window's upper and left edges fall into the lip's shadow.
        d = min(x - x0, y - y0)
        return mix((150, 150, 148), LCD_FACE, smoothstep(0.0, 5.0, d))

    c.paint(rect(x0, y0, x1, y1), lcd_colour, (x0, y0, x1, y1))
    cell_w, cell_h, thick, spacing = 62.0, 112.0, 12.0, 26.0
    total = 4 * cell_w + 3 * spacing
    left = x0 + ((x1 - x0) - total) / 2.0 + 4.0
    top = y0 + ((y1 - y0) - cell_h) / 2.0
    for i in range(4):
        for seg in seven_segment_cell(left + i * (cell_w + spacing), top, cell_w, cell_h, thick, 0.08):
            c.paint(polygon(seg), flat(SEGMENT), bounds(seg))

    for bx, by in BUTTONS:
        s = BUTTON_SIZE
        box = (bx, by, bx + s, by + s)
        bevel = 5.0
        # Raised square button: light top/left bevel, dark bottom/right bevel, a face
        # lit from above and a thin dark outline where it stands out of the case.
        c.paint(rect(bx, by, bx + s, by + s), flat((30, 30, 30)), box)
        c.paint(rect(bx + 1, by + 1, bx + s - 1, by + s - 1), flat((112, 112, 112)), box)
        lo, hi = 1.0, s - 1.0
        for lit in ([(bx + lo, by + lo), (bx + hi, by + lo), (bx + hi - bevel, by + lo + bevel), (bx + lo + bevel, by + lo + bevel)],
                    [(bx + lo, by + lo), (bx + lo + bevel, by + lo + bevel), (bx + lo + bevel, by + hi - bevel), (bx + lo, by + hi)]):
            c.paint(polygon(lit), flat((238, 238, 238)), box)
        c.paint(rect(bx + 1 + bevel, by + 1 + bevel, bx + s - 1 - bevel, by + s - 1 - bevel),
                lambda x, y, by=by: mix((214, 214, 214), (186, 186, 186), clamp((y - by) / s)), box)
        ax = bx + s / 2.0
        if by == BUTTONS[0][1]:
            tri = [(ax, by + 20.0), (ax + 24.0, by + 58.0), (ax - 24.0, by + 58.0)]
        else:
            tri = [(ax, by + s - 20.0), (ax - 24.0, by + s - 58.0), (ax + 24.0, by + s - 58.0)]
        c.paint(polygon(tri), flat(ARROW), bounds(tri))
    return render(c, [CASE, LCD_FACE, SEGMENT, ARROW])


# ---------------------------------------------------------------------------------------
# Display: a white face in a black frame two pixels wide.


def display_background():
    W, H = GEOMETRY["display"]["size"]
    palette = [(0, 0, 0), (255, 255, 255)] + [(0, 0, 0)] * 254
    indices = bytes(1 if 2 <= x < W - 2 and 2 <= y < H - 2 else 0 for y in range(H) for x in range(W))
    return bmp_bytes(W, H, palette, indices)


# ---------------------------------------------------------------------------------------
# Sounds.


def chunk(tag, payload):
    return tag + struct.pack("<I", len(payload)) + payload + (b"\0" if len(payload) % 2 else b"")


def fmt_chunk(channels, rate, extended):
    block = channels * 2
    body = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, 16)
    return chunk(b"fmt ", body + (struct.pack("<H", 0) if extended else b""))


def pcm16(frames):
    """frames: list of tuples of floats in [-1, 1]."""
    out = bytearray()
    for f in frames:
        for v in f:
            out += struct.pack("<h", max(-32768, min(32767, int(round(v * 32767.0)))))
    return bytes(out)


def riff(chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def info_list(fields):
    body = b"INFO" + b"".join(chunk(tag, text.encode("ascii") + b"\0") for tag, text in fields)
    return chunk(b"LIST", body)


def normalise_peak(samples, peak):
    top = max(abs(v) for v in samples) or 1.0
    return [v * peak / top for v in samples]


def resonator(signal, freq, rate, decay_s):
    r = math.exp(-1.0 / (decay_s * rate))
    k = 2.0 * r * math.cos(2.0 * math.pi * freq / rate)
    y1 = y2 = 0.0
    out = []
    for x in signal:
        y = x + k * y1 - r * r * y2
        out.append(y)
        y2, y1 = y1, y
    return out


def switch_sound():
    """A toggle's snap and the lever meeting its stop: 755 stereo frames at 22050 Hz."""
    rate, n = 22050, 755
    rng = XorShift32(0x1400)
    excite = [0.0] * n
    for start, amp, tau in ((6, 1.0, 0.0005), (190, 0.55, 0.0004)):
        for i in range(start, n):
            t = (i - start) / rate
            excite[i] += amp * math.exp(-t / tau) * rng.uniform()
    body = resonator(excite, 2300.0, rate, 0.0045)
    ping = resonator(excite, 4700.0, rate, 0.0022)
    thud = resonator(excite, 640.0, rate, 0.0030)
    left, right = [], []
    for i in range(n):
        tail = 1.0 - smoothstep(n - 120, n - 1, i)
        left.append(tail * (excite[i] * 0.6 + body[i] * 0.05 + ping[i] * 0.03 + thud[i] * 0.025))
        j = i - 2 if i >= 2 else 0
        right.append(tail * (excite[j] * 0.5 + body[j] * 0.055 + ping[j] * 0.02 + thud[j] * 0.03) * (1 if i >= 2 else 0))
    top = max(max(abs(v) for v in left), max(abs(v) for v in right))
    frames = [(a * 0.7 / top, b * 0.7 / top) for a, b in zip(left, right)]
    return riff([fmt_chunk(2, rate, False), chunk(b"data", pcm16(frames)),
                 info_list([(b"INAM", "Switch click"), (b"ISFT", "Tarnwick resource generator")])])


def release_sound():
    """The cable letting go: 9232 mono frames at 8000 Hz, two bursts and a fading tail."""
    rate, n = 8000, 9232
    rng = XorShift32(0x1500)

    def envelope(t):
        floor = 0.015
        if t < 0.17:  # first, short burst
            return floor + 0.38 * smoothstep(0.0, 0.01, t) * (1.0 - smoothstep(0.12, 0.17, t))
        if t < 0.35:  # pause between the bursts
            return floor
        if t < 0.69:  # the louder burst
            return floor + smoothstep(0.35, 0.37, t) * (1.0 - 0.25 * (t - 0.35) / 0.34)
        # The tail decays to silence by the last frame.
        fall = math.exp(-(t - 0.69) / 0.11) * 0.55
        return (floor + fall) * (1.0 - smoothstep(0.69, 1.154, t) ** 3) * (1.0 - (t - 0.69) / 0.464)

    out, lp, hp_prev, rumble = [], 0.0, 0.0, 0.0
    for i in range(n):
        white = (rng.uniform() + rng.uniform()) * 0.5
        lp += 0.45 * (white - lp)  # take the hiss off the top
        rumble += 0.04 * (white - rumble)  # and add some low body
        v = lp - 0.2 * hp_prev + 2.2 * rumble
        hp_prev = lp
        out.append(v * envelope(i / rate))
    out = normalise_peak(out, 0.85)
    return riff([fmt_chunk(1, rate, True), chunk(b"data", pcm16([(v,) for v in out]))])


def warning_sound():
    """A steady 500 Hz tone at a quarter of full scale: 22050 stereo frames at 44100 Hz."""
    rate, n = 44100, 22050
    data = bytearray()
    for i in range(n):
        v = int(round(8192.0 * math.sin(2.0 * math.pi * 500.0 * i / rate)))
        data += struct.pack("<hh", v, v)
    return riff([fmt_chunk(2, rate, True), chunk(b"data", bytes(data))])


# ---------------------------------------------------------------------------------------

FILES = {
    "bitmaps/switch_background.bmp": switch_background,
    "bitmaps/switch_down.bmp": lambda: switch_picture(False),
    "bitmaps/switch_up.bmp": lambda: switch_picture(True),
    "bitmaps/display_background.bmp": display_background,
    "bitmaps/lamp_off.bmp": lambda: lamp_picture(*LAMP_GLASS["lamp_off"]),
    "bitmaps/lamp_yellow.bmp": lambda: lamp_picture(*LAMP_GLASS["lamp_yellow"]),
    "bitmaps/lamp_red.bmp": lambda: lamp_picture(*LAMP_GLASS["lamp_red"]),
    "bitmaps/lamp_green.bmp": lambda: lamp_picture(*LAMP_GLASS["lamp_green"]),
    "bitmaps/setup_background.bmp": setup_background,
    "sounds/switch.wav": switch_sound,
    "sounds/release.wav": release_sound,
    "sounds/warning.wav": warning_sound,
}


def main(argv):
    out_dir = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, make in FILES.items():
        path = os.path.join(out_dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        data = make()
        with open(path, "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
