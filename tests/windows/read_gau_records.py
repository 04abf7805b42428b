#!/usr/bin/python3
"""Reads the shipped 32-bit module as the host does and checks every record it reaches.

    read_gau_records.py tarnwick.gau [-v]

From the exported Linkage and ImportTable it follows the gauge table to each gauge header,
the header's element list, every element below it, the mouse list and the host variable
records inside elements, all at the host's offsets (32-bit pointers, 4-byte packing).
A stored pointer is an address at the preferred image base, so each non-null one must
carry a base relocation, and no relocation may touch anything else inside a record.
Prints every failed check (every check with -v), then "N checks, M failed"; exits 1 on
any failure.
"""
import struct
import sys

import pefile

from tarnwick_tests.geometry import GEOMETRY, display_lines

# ---------------------------------------------------------------------------------------
# What the host must find. Every field a record does not name here must be 0 in the image.

STATIC, STRING, ICON = 0, 2, 4                   # element types
END, PARENT, CHILD, END_PARENT = 0, 1, 2, 3      # mouse row kinds
NO_CURSOR, UP_ARROW, DOWN_ARROW, HAND = -1, 1, 2, 5
LEFT_SINGLE = 0x20000000
HOST_MOUSE_BIT = 0x00200000
TRANSPARENT, ERASE = 1, 2
ANY_VALUE_TOKEN = 1                              # the source variable of every icon and string
DT_CENTER_VCENTER_SINGLELINE = 0x25


class Code:
    """A routine the host calls: a non-null pointer into executable code, named by what it
    does. Two different names must be two different addresses, one name always the same."""

    def __init__(self, name):
        self.name = name


def static_image(resource_id):
    return dict(element_type=STATIC, resource_id=resource_id, position=(0, 0), image_flags=TRANSPARENT)


def icon(resource_id, position, num_icons, update_cb):
    return dict(element_type=ICON, resource_id=resource_id, position=tuple(position),
                image_flags=TRANSPARENT | ERASE, token=ANY_VALUE_TOKEN, num_icons=num_icons, update_cb=update_cb)


def text(box, max_string_length, fg_color, bg_color, hilite_color, update_cb):
    x, y, w, h = box
    return dict(element_type=STRING, resource_id=-1, position=(x, y), image_flags=ERASE,
                tokens=(ANY_VALUE_TOKEN, 0, 0), img_size=(w, h), max_string_length=max_string_length,
                fg_color=fg_color, bg_color=bg_color, hilite_color=hilite_color,
                font_name=b"Quartz", font_weight=400, font_charset=1,
                draw_text_flags=DT_CENTER_VCENTER_SINGLELINE, update_cb=update_cb)


# Mouse rows: (kind, box x y w h, cursor, mouse flags, function); help id and event id are 0.
def frame_row(kind):
    return (kind, (0, 0, 0, 0), NO_CURSOR, 0, None)


def click_row(box, cursor, flags, function):
    return (CHILD, tuple(box), cursor, flags, function)


# Sizes and places from gauges/geometry.json. A routine is named by what it does for the
# host, not by its name in the source: the reader tells routines apart by their addresses.
SWITCH, LAMP, SETUP = GEOMETRY["switch"], GEOMETRY["lamp"], GEOMETRY["setup"]
GAUGES = [
    dict(name="switch", size_x_mm=SWITCH["size_x_mm"], gauge_callback="the switch's gauge callback",
         background=static_image(0x1000),
         below=[icon(0x1001, SWITCH["lever"], 2, "the lever's picture callback (the launch step)")],
         mouse=[frame_row(PARENT),
                click_row(SWITCH["start_area"], UP_ARROW, LEFT_SINGLE, "the start click"),
                click_row(SWITCH["stop_area"], DOWN_ARROW, LEFT_SINGLE, "the stop click"),
                frame_row(END_PARENT), frame_row(END)]),
    dict(name="lamp", size_x_mm=LAMP["size_x_mm"], gauge_callback=None,
         background=static_image(0x1200),
         below=[icon(0x1200, LAMP["face"], 4, "the lamp's picture callback")],
         mouse=[frame_row(PARENT),
                click_row(LAMP["click_area"], HAND, LEFT_SINGLE, "the lamp click"),
                frame_row(END_PARENT), frame_row(END)]),
    dict(name="setup", size_x_mm=SETUP["size_x_mm"], gauge_callback=None,
         background=static_image(0x1300),
         below=[text(SETUP["height_text"], 4, 0x00404040, 0x00BDBDBD, 0x00404040, "the height's text callback")],
         mouse=[frame_row(PARENT),
                click_row(SETUP["up_area"], UP_ARROW, LEFT_SINGLE | HOST_MOUSE_BIT, "the height up click"),
                click_row(SETUP["down_area"], DOWN_ARROW, LEFT_SINGLE | HOST_MOUSE_BIT, "the height down click"),
                frame_row(END_PARENT), frame_row(END)]),
    dict(name="display", size_x_mm=GEOMETRY["display"]["size_x_mm"], gauge_callback=None,
         background=static_image(0x1100),
         below=[text(box, 9, 0x00000000, 0x00FFFFFF, 0x00000000, f"display line {n}'s text callback")
                for n, box in enumerate(display_lines(), 1)],
         mouse=[frame_row(PARENT), frame_row(END_PARENT), frame_row(END)]),
]

STANDARD_ROUTINES = ["gauge_query", "gauge_install", "gauge_initialize", "gauge_update",
                     "gauge_generate", "gauge_draw", "gauge_kill"]
HEADER_VERSION = 800
LINKAGE = dict(module_id=0x13, init="module_init", deinit="module_deinit", flags=0, priority=0, version=0x800)
IMPORT_PANELS_ID = 0x0F

# ---------------------------------------------------------------------------------------
# The host's record layouts at 32 bits: (offset, struct code, field). "P" is a pointer.


def nest(prefix, base, rows):
    return [(base + offset, code, f"{prefix}.{name}") for offset, code, name in rows]


MODULE_VAR = [(0, "I", "id"), (4, "P", "var_ptr"), (8, "I", "var_type"),
              (12, "Q", "var_value"), (20, "Q", "var_old")]

ELEMENT_HEADER = [
    (0, "i", "element_type"), (4, "i", "resource_id"), (8, "i", "position.x"), (12, "i", "position.y"),
    (16, "i", "previous_position.x"), (20, "i", "previous_position.y"), (24, "i", "ofs.x"), (28, "i", "ofs.y"),
    (32, "P", "gauge_header"), (36, "P", "previous_element"), (40, "P", "next_element"),
    (44, "P", "failure_systems"), (48, "I", "image_flags"), (52, "I", "aircraft_special_instrumentation"),
    (56, "I", "reserved")]

ELEMENT_STATIC_IMAGE = ELEMENT_HEADER + [
    (60, "16s", "image_set"), (76, "P", "save_buffer"), (80, "I", "device_context"), (84, "I", "bitmap"),
    (88, "I", "reserved1"), (92, "I", "reserved2")]

ELEMENT_ICON = ELEMENT_HEADER + nest("source_var", 60, MODULE_VAR) + [
    (88, "P", "source_var_cb"), (92, "I", "switch_type"), (96, "I", "switch_count"), (100, "Q", "scale"),
    (108, "i", "offset"), (112, "I", "num_icons"), (116, "I", "cur_icon"), (120, "I", "dst_icon"),
    (124, "P", "picon_data"), (128, "P", "save_buffer"), (132, "P", "update_cb"), (136, "I", "reserved_icon")]

ELEMENT_STRING = (
    ELEMENT_HEADER
    + [row for k in range(3) for row in nest(f"source_var[{k}]", 60 + 28 * k, MODULE_VAR)]
    + [(144 + 8 * k, "Q", f"save_var[{k}]") for k in range(3)]
    + [(168 + 4 * k, "P", f"source_var_cb[{k}]") for k in range(3)]
    + [(180, "P", "source_fn"), (184, "P", "string"), (188, "P", "string_old"),
       (192, "i", "img_size.x"), (196, "i", "img_size.y"), (200, "P", "string_data"), (204, "P", "save_buffer"),
       (208, "I", "fg_color"), (212, "I", "bg_color"), (216, "I", "hilite_color")]
    + [(220 + 4 * k, "I", f"gdi_handles[{k}]") for k in range(7)]
    + [(248, "32s", "font_name"), (280, "i", "font_weight"), (284, "B", "font_charset"), (285, "3s", "padding"),
       (288, "I", "draw_text_flags"), (292, "H", "max_string_length"), (294, "H", "char_width"),
       (296, "H", "sel_start"), (298, "H", "sel_end"), (300, "P", "highlight_list"),
       (304, "I", "save_global_seq"), (308, "I", "char_height"), (312, "P", "update_cb"),
       (316, "I", "use_user_color"), (320, "I", "user_color")])

MOUSERECT = [(0, "I", "rect_type"), (4, "i", "box.x"), (8, "i", "box.y"), (12, "i", "box.width"),
             (16, "i", "box.height"), (20, "i", "cursor"), (24, "I", "help_id"), (28, "I", "mouse_flags"),
             (32, "I", "event_id"), (36, "P", "mouse_function"), (40, "P", "api_data")]

GAUGEHDR = (
    [(0, "I", "gauge_header_version"), (4, "P", "gauge_name"), (8, "P", "elements_list")]
    + [(12 + 4 * k, "P", routine) for k, routine in
       enumerate(["query", "install", "initialize", "update", "generate", "draw", "kill"])]
    + [(40, "I", "reserved1"), (44, "I", "size_x_mm"), (48, "I", "size_y_mm"), (52, "I", "x_adjust"),
       (56, "I", "y_adjust"), (60, "I", "reserved2"), (64, "I", "reserved3"), (68, "i", "position.x"),
       (72, "i", "position.y"), (76, "I", "reserved4"), (80, "P", "mouse_rect"), (84, "P", "gauge_callback"),
       (88, "I", "user_data"), (92, "P", "parameters"), (96, "P", "usage"), (100, "I", "reserved5"),
       (104, "I", "reserved6"), (108, "i", "size.x"), (112, "i", "size.y")]
    + [(116 + 8 * k, "Q", f"user_area[{k}]") for k in range(10)]
    + [(196, "I", "flags"), (200, "52s", "reserved_and_later")])

GAUGESIMPORT = [(0, "I", "entries[0].id"), (4, "P", "entries[0].panels"),
                (8, "I", "entries[1].id"), (12, "P", "entries[1].pointer")]

GAUGESLINKAGE = [(0, "I", "module_id"), (4, "P", "module_init"), (8, "P", "module_deinit"),
                 (12, "I", "flags"), (16, "I", "priority"), (20, "I", "version")]

SIZE = {"MODULE_VAR": 28, "ELEMENT_STATIC_IMAGE": 96, "ELEMENT_ICON": 140, "ELEMENT_STRING": 324,
        "MOUSERECT": 44, "GAUGEHDR": 252, "GAUGESIMPORT": 16, "GAUGESLINKAGE": 24}
ELEMENT_LAYOUTS = {STATIC: (ELEMENT_STATIC_IMAGE, SIZE["ELEMENT_STATIC_IMAGE"]),
                   ICON: (ELEMENT_ICON, SIZE["ELEMENT_ICON"]), STRING: (ELEMENT_STRING, SIZE["ELEMENT_STRING"])}

LIST_LIMIT = 32     # a list longer than this has lost its end
ANY = object()      # a field this reader does not judge (rows past a list of the wrong length)
FOLLOWED = object()  # a pointer the reader follows and judges by what it finds there


def width(code):
    return 4 if code == "P" else struct.calcsize("<" + code)


def assert_tiled(name, rows, size):
    """The layouts above must cover each record exactly, without gaps or overlaps."""
    at = 0
    for offset, code, field in sorted(rows):
        assert offset == at, f"{name}.{field} at {offset}, expected {at}"
        at += width(code)
    assert at == size, f"{name} ends at {at}, not {size}"


for _name, _size in SIZE.items():
    assert_tiled(_name, globals()[_name], _size)

# ---------------------------------------------------------------------------------------
# Reading the image.


class Reader:
    def __init__(self, path, verbose):
        self.pe = pefile.PE(path)
        self.base = self.pe.OPTIONAL_HEADER.ImageBase
        self.image = self.pe.get_memory_mapped_image()
        self.verbose = verbose
        self.checks = 0
        self.failed = 0
        self.extents = []         # (start va, end va, label)
        self.routines = {}        # name -> {address: [where]}
        self.relocated = {entry.rva for block in getattr(self.pe, "DIRECTORY_ENTRY_BASERELOC", [])
                          for entry in block.entries
                          if entry.type == pefile.RELOCATION_TYPE["IMAGE_REL_BASED_HIGHLOW"]}

    # -- verdicts
    def check(self, label, passed, detail=""):
        self.checks += 1
        if not passed:
            self.failed += 1
        if not passed or self.verbose:
            print(f"{'ok  ' if passed else 'FAIL'} {label}{': ' + detail if detail else ''}")
        return passed

    def expect(self, label, want, found):
        return self.check(label, want == found, f"expected {show(want)}, found {show(found)}")

    # -- addresses
    def section(self, va):
        rva = va - self.base
        if rva < 0:
            return None
        return self.pe.get_section_by_rva(rva)

    def flags(self, section, name):
        return bool(section.Characteristics & pefile.SECTION_CHARACTERISTICS[name])

    def place(self, label, va, size, writable):
        """Whether a record of `size` bytes at `va` lies in one data section (writable when
        the host writes into it); remembers its extent for the overlap check."""
        section = self.section(va)
        end_section = self.section(va + size - 1)
        if not self.check(f"{label} lies inside the image", section is not None and section is end_section,
                          f"{size} bytes at {va:#x}"):
            return False
        name = section.Name.rstrip(b"\0").decode(errors="replace")
        self.check(f"{label} lies in data, not code", not self.flags(section, "IMAGE_SCN_MEM_EXECUTE"),
                   f"section {name}")
        if writable:
            self.check(f"{label} lies in a writable section", self.flags(section, "IMAGE_SCN_MEM_WRITE"),
                       f"section {name}")
        self.extents.append((va, va + size, label))
        return True

    def bytes_at(self, va, size):
        rva = va - self.base
        return self.image[rva:rva + size]

    def points_into_data(self, label, va):
        section = self.section(va) if va else None
        return self.check(f"{label} points into data in the image", section is not None
                          and not self.flags(section, "IMAGE_SCN_MEM_EXECUTE"), f"{show(va)}")

    # -- records
    def record(self, label, va, rows, size, expected, writable=True):
        """Reads a record at `va` with the layout `rows`, judges every field against
        `expected` (fields it does not name must be 0) and returns the field values."""
        if not self.place(label, va, size, writable):
            return None
        data = self.bytes_at(va, size)
        values = {}
        pointers = set()
        for offset, code, field in rows:
            value = struct.unpack_from("<" + ("I" if code == "P" else code), data, offset)[0]
            values[field] = value
            want = expected.get(field, bytes(width(code)) if code.endswith("s") else 0)
            where = f"{label}.{field}"
            if isinstance(want, Code):
                self.routine(where, want.name, value)
            elif want is None:
                self.expect(where, 0, value)
            elif want is not ANY and want is not FOLLOWED:
                self.expect(where, want, value)
            if code == "P" and value and want not in (0, None):
                pointers.add(va - self.base + offset)
                self.check(f"{where} is relocated", va - self.base + offset in self.relocated,
                           "a pointer without a base relocation is wrong once the file loads elsewhere")
        stray = sorted(rva for rva in self.relocated if va - self.base <= rva < va - self.base + size
                       and rva not in pointers)
        self.check(f"{label} has relocations only on its pointers", not stray,
                   "relocated at offsets " + ", ".join(str(rva - (va - self.base)) for rva in stray))
        return values

    def routine(self, where, name, va):
        section = self.section(va) if va else None
        if self.check(f"{where} points into code ({name})",
                      section is not None and self.flags(section, "IMAGE_SCN_MEM_EXECUTE"), show(va)):
            self.routines.setdefault(name, {}).setdefault(va, []).append(where)

    def pointer_list(self, label, va, expected_count):
        """A null-terminated list of pointers; returns the entries before the null."""
        if not self.points_into_data(label, va):
            return []
        entries = []
        while len(entries) < LIST_LIMIT and self.section(va + 4 * len(entries)) is not None:
            entry = struct.unpack_from("<I", self.bytes_at(va + 4 * len(entries), 4))[0]
            if entry == 0:
                break
            entries.append(entry)
        else:
            self.check(f"{label} ends with a null pointer", False, f"none within {len(entries)} entries")
            return []
        self.expect(f"{label} length", expected_count, len(entries))
        rows = [(4 * k, "P", f"[{k}]") for k in range(len(entries) + 1)]
        self.record(label, va, rows, 4 * len(rows), {f"[{k}]": FOLLOWED for k in range(len(entries))},
                    writable=False)
        return entries[:expected_count]

    def name(self, label, va, want):
        if not self.points_into_data(label, va):
            return
        raw = self.bytes_at(va, 64)
        end = raw.find(b"\0")
        if not self.check(f"{label} ends with a zero byte", end >= 0, f"none within {len(raw)} bytes"):
            return
        self.place(label, va, end + 1, writable=False)
        self.expect(label, want.encode("ascii"), raw[:end])

    # -- the walk
    def run(self):
        exports = {s.name: s.address for s in self.pe.DIRECTORY_ENTRY_EXPORT.symbols} \
            if hasattr(self.pe, "DIRECTORY_ENTRY_EXPORT") else {}
        for symbol in (b"ImportTable", b"Linkage"):
            self.check(f"{symbol.decode()} is exported", symbol in exports)
        if b"ImportTable" in exports:
            self.record("ImportTable", self.base + exports[b"ImportTable"], GAUGESIMPORT, SIZE["GAUGESIMPORT"],
                        {"entries[0].id": IMPORT_PANELS_ID})
        if b"Linkage" in exports:
            self.linkage(self.base + exports[b"Linkage"])
        self.judge_routines()
        self.judge_overlaps()

    def linkage(self, va):
        found = []
        while len(found) < LIST_LIMIT and self.section(va + 24 + 4 * len(found)) is not None:
            entry = struct.unpack_from("<I", self.bytes_at(va + 24 + 4 * len(found), 4))[0]
            if entry == 0:
                break
            found.append(entry)
        self.expect("Linkage gauge table length", len(GAUGES), len(found))
        rows = GAUGESLINKAGE + [(24 + 4 * k, "P", f"gauges[{k}]") for k in range(len(found) + 1)]
        expected = dict(module_id=LINKAGE["module_id"], module_init=Code(LINKAGE["init"]),
                        module_deinit=Code(LINKAGE["deinit"]), flags=LINKAGE["flags"],
                        priority=LINKAGE["priority"], version=LINKAGE["version"])
        expected.update({f"gauges[{k}]": FOLLOWED for k in range(len(found))})
        if self.record("Linkage", va, rows, SIZE["GAUGESLINKAGE"] + 4 * (len(found) + 1), expected) is None:
            return
        for gauge, header in zip(GAUGES, found):
            if self.points_into_data(f"Linkage.gauges -> {gauge['name']}", header):
                self.gauge(gauge, header)

    def gauge(self, gauge, va):
        label = f"{gauge['name']}.header"
        expected = dict(gauge_header_version=HEADER_VERSION, gauge_name=FOLLOWED, elements_list=FOLLOWED,
                        size_x_mm=gauge["size_x_mm"], size_y_mm=0, mouse_rect=FOLLOWED,
                        gauge_callback=Code(gauge["gauge_callback"]) if gauge["gauge_callback"] else None)
        expected.update({field: Code(routine) for field, routine in
                         zip(["query", "install", "initialize", "update", "generate", "draw", "kill"],
                             STANDARD_ROUTINES)})
        header = self.record(label, va, GAUGEHDR, SIZE["GAUGEHDR"], expected)
        if header is None:
            return
        self.name(f"{gauge['name']}.header.gauge_name", header["gauge_name"], gauge["name"])
        backgrounds = self.pointer_list(f"{gauge['name']}.elements_list", header["elements_list"], 1)
        for element_va in backgrounds:
            self.element(f"{gauge['name']}.background", element_va, gauge["background"], va, gauge["below"])
        self.mouse_list(f"{gauge['name']}.mouse_rect", header["mouse_rect"], gauge["mouse"])

    def element(self, label, va, want, header_va, below):
        if not self.points_into_data(label, va):
            return
        rows, size = ELEMENT_LAYOUTS[want["element_type"]]
        expected = dict(element_type=want["element_type"], resource_id=want["resource_id"],
                        image_flags=want["image_flags"], gauge_header=header_va,
                        next_element=FOLLOWED if below else None)
        expected["position.x"], expected["position.y"] = want["position"]
        if want["element_type"] == ICON:
            expected.update({"source_var.id": want["token"], "num_icons": want["num_icons"],
                             "update_cb": Code(want["update_cb"])})
        if want["element_type"] == STRING:
            expected.update({f"source_var[{k}].id": token for k, token in enumerate(want["tokens"])})
            expected["img_size.x"], expected["img_size.y"] = want["img_size"]
            expected.update({field: want[field] for field in
                             ("max_string_length", "fg_color", "bg_color", "hilite_color", "font_weight",
                              "font_charset", "draw_text_flags")})
            expected["font_name"] = want["font_name"].ljust(32, b"\0")
            expected["update_cb"] = Code(want["update_cb"])
        values = self.record(label, va, rows, size, expected)
        if values is None or not below:
            return
        children = self.pointer_list(f"{label}.next_element", values["next_element"], len(below))
        for k, (child_va, child) in enumerate(zip(children, below)):
            self.element(f"{label}.next_element[{k}]", child_va, child, header_va, [])

    def mouse_list(self, label, va, rows_wanted):
        if not self.points_into_data(label, va):
            return
        row_size = SIZE["MOUSERECT"]
        count = 0
        while count < LIST_LIMIT and self.section(va + row_size * count + row_size - 1) is not None:
            count += 1
            if struct.unpack_from("<I", self.bytes_at(va + row_size * (count - 1), 4))[0] == END:
                break
        else:
            self.check(f"{label} ends with an end-of-list row", False, f"none within {count} rows")
        if not self.expect(f"{label} rows", len(rows_wanted), count) and count == 0:
            return
        rows = [row for k in range(count) for row in nest(f"[{k}]", row_size * k, MOUSERECT)]
        expected = {}
        for k in range(count):
            if k >= len(rows_wanted):
                expected.update({field: ANY for _, _, field in nest(f"[{k}]", 0, MOUSERECT)})
                continue
            kind, box, cursor, flags, function = rows_wanted[k]
            expected.update({f"[{k}].rect_type": kind, f"[{k}].cursor": cursor, f"[{k}].mouse_flags": flags,
                             f"[{k}].help_id": 0, f"[{k}].event_id": 0,
                             f"[{k}].mouse_function": Code(function) if function else None})
            expected.update({f"[{k}].box.{part}": value
                             for part, value in zip(("x", "y", "width", "height"), box)})
        self.record(label, va, rows, row_size * count, expected)

    # -- whole-file verdicts
    def judge_routines(self):
        owner = {}
        for name, addresses in sorted(self.routines.items()):
            self.check(f"every use of {name} is one routine", len(addresses) == 1,
                       "; ".join(f"{va:#x} at {', '.join(where)}" for va, where in addresses.items()))
            for va in addresses:
                owner.setdefault(va, []).append(name)
        for va, names in sorted(owner.items()):
            self.check(f"routine at {va:#x} is one routine only", len(names) == 1, ", ".join(names))

    def judge_overlaps(self):
        extents = sorted(self.extents)
        for k, (start, end, label) in enumerate(extents):
            others = [other for other_start, other_end, other in extents[:k] + extents[k + 1:]
                      if other_start < end and start < other_end]
            self.check(f"{label} overlaps no other record", not others, ", ".join(others))


def show(value):
    if isinstance(value, bytes):
        text = value.rstrip(b"\0")
        if not text:
            return f"{len(value)} zero bytes"
        shown = repr(text) if text.isascii() and text.decode().isprintable() else text.hex(" ")
        return f"{shown} then zero bytes" if len(text) < len(value) else shown
    if isinstance(value, int) and not -10 < value < 10:
        return f"{value} ({value & 0xFFFFFFFFFFFFFFFF:#x})"
    return repr(value)


def main():
    args = [arg for arg in sys.argv[1:] if arg != "-v"]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    reader = Reader(args[0], "-v" in sys.argv[1:])
    reader.run()
    print(f"{reader.checks} checks, {reader.failed} failed")
    return 1 if reader.failed else 0


if __name__ == "__main__":
    sys.exit(main())
