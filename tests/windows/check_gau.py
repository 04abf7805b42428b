#!/usr/bin/python3
"""Static checks of the shipped 32-bit module, read with pefile.

    check_gau.py tarnwick.gau RESOURCES_DIR VERSION

RESOURCES_DIR holds tarnwick.rc and the files it names; every embedded resource must be
byte for byte the file the script names (a bitmap without its 14-byte file header).
VERSION (MAJOR.MINOR.PATCH, as the build read it from tarnwick.rc) is the version block's.
"""
import pathlib
import re
import struct
import sys
import unittest

import pefile

from tarnwick_tests import resources

GAU = None
RESOURCES = None
VERSION = None

RT_BITMAP = 2
RT_VERSION = 16
US_ENGLISH = 0x0409

BITMAPS = {rid: (width, height) for rid, _, width, height in resources.BITMAPS}
SOUNDS = {0x1400, 0x1500, 0x1600}

# Everything the module may import: it runs inside the host's process, so no heap, locale,
# stdio, thread, TLS, semaphore or library loading of a run-time library, only what its
# own code calls. The bench scripts the clock by replacing GetSystemTime by name.
ALLOWED_IMPORTS = {
    "kernel32.dll": ["GetSystemTime"],  # the launch clock's one reading of the time
}
FSSOUND_ORDINALS = [7, 9, 12, 14]  # play, load, set volume, free

# The resources are about 400 KB; code and constant data stay small beside them.
MAX_FILE_BYTES = 440_000
MAX_CODE_AND_CONSTANT_BYTES = 24 * 1024  # .text and .rdata
SECTIONS = {".text", ".data", ".rdata", ".bss", ".edata", ".idata", ".rsrc", ".reloc"}


def load():
    pe = pefile.PE(str(GAU), fast_load=False)
    return pe


def section_of(pe, rva):
    section = pe.get_section_by_rva(rva)
    if section is None:
        raise AssertionError(f"rva {rva:#x} lies in no section")
    return section


def script_files():
    """id -> (kind, path) from the resource script's one-line resource statements."""
    files = {}
    pattern = re.compile(r'^\s*(0x[0-9A-Fa-f]+|\d+)\s+(BITMAP|SOUND)\s+"([^"]+)"')
    for line in (RESOURCES / "tarnwick.rc").read_text().splitlines():
        match = pattern.match(line)
        if match:
            files[int(match.group(1), 0)] = (match.group(2), RESOURCES / match.group(3))
    return files


class Image(unittest.TestCase):
    def setUp(self):
        self.pe = load()

    def test_pe32_i386_dll(self):
        header = self.pe.FILE_HEADER
        self.assertEqual(header.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"])
        self.assertEqual(self.pe.OPTIONAL_HEADER.Magic, pefile.OPTIONAL_HEADER_MAGIC_PE)
        for flag in ("IMAGE_FILE_DLL", "IMAGE_FILE_EXECUTABLE_IMAGE", "IMAGE_FILE_32BIT_MACHINE"):
            self.assertTrue(header.Characteristics & pefile.IMAGE_CHARACTERISTICS[flag], flag)
        self.assertNotEqual(self.pe.OPTIONAL_HEADER.AddressOfEntryPoint, 0, "no entry point: DllMain never runs")

    def test_versions_the_oldest_loader_takes(self):
        optional = self.pe.OPTIONAL_HEADER
        self.assertEqual((optional.MajorSubsystemVersion, optional.MinorSubsystemVersion), (5, 1))
        self.assertEqual((optional.MajorOperatingSystemVersion, optional.MinorOperatingSystemVersion), (5, 1))


    def test_no_link_time(self):
        # Whoever builds the same sources gets the same file.
        self.assertEqual(self.pe.FILE_HEADER.TimeDateStamp, 0)
        self.assertEqual(self.pe.DIRECTORY_ENTRY_EXPORT.struct.TimeDateStamp, 0)


class Exports(unittest.TestCase):
    def test_exactly_the_two_records_as_data(self):
        pe = load()
        symbols = pe.DIRECTORY_ENTRY_EXPORT.symbols
        self.assertEqual(sorted(s.name for s in symbols), [b"ImportTable", b"Linkage"])
        for symbol in symbols:
            self.assertIsNone(symbol.forwarder)
            section = section_of(pe, symbol.address)
            characteristics = section.Characteristics
            name = symbol.name.decode()
            self.assertFalse(characteristics & pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_EXECUTE"],
                             f"{name} lies in executable section {section.Name!r}")
            self.assertTrue(characteristics & pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_CNT_INITIALIZED_DATA"],
                            f"{name} lies in {section.Name!r}, not initialised data")
            # The host writes its service table's address into ImportTable.
            self.assertTrue(characteristics & pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_WRITE"],
                            f"{name} lies in read-only section {section.Name!r}")


class Imports(unittest.TestCase):
    def test_only_the_allowed_functions(self):
        pe = load()
        by_dll = {entry.dll.decode().lower(): entry.imports for entry in pe.DIRECTORY_ENTRY_IMPORT}
        self.assertEqual(sorted(by_dll), sorted(["fssound.dll", *ALLOWED_IMPORTS]))
        sound = by_dll["fssound.dll"]
        self.assertTrue(all(i.import_by_ordinal and i.name is None for i in sound), "FSSound.dll imported by name")
        self.assertEqual(sorted(i.ordinal for i in sound), FSSOUND_ORDINALS)
        for dll, allowed in ALLOWED_IMPORTS.items():
            self.assertTrue(all(not i.import_by_ordinal for i in by_dll[dll]), f"{dll} imported by ordinal")
            self.assertEqual(sorted(i.name.decode() for i in by_dll[dll]), sorted(allowed), dll)


class Lean(unittest.TestCase):
    """No run-time library inside: no unwinder, exception tables, TLS or start-up of its own."""

    def setUp(self):
        self.pe = load()
        self.sections = {s.Name.rstrip(b"\0").decode(): s for s in self.pe.sections}

    def test_file_size(self):
        self.assertLessEqual(GAU.stat().st_size, MAX_FILE_BYTES)

    def test_code_and_constants(self):
        size = sum(self.sections[name].Misc_VirtualSize for name in (".text", ".rdata") if name in self.sections)
        self.assertLessEqual(size, MAX_CODE_AND_CONSTANT_BYTES)

    def test_no_sections_beyond_code_data_and_tables(self):
        self.assertLessEqual(set(self.sections), SECTIONS)

    def test_no_tls_callbacks(self):
        tls = self.pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_TLS"]]
        self.assertEqual((tls.VirtualAddress, tls.Size), (0, 0))


class Resources(unittest.TestCase):
    def setUp(self):
        self.pe = load()
        self.types = {}
        for entry in self.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            key = str(entry.name) if entry.name is not None else entry.id
            self.types[key] = {e.id if e.name is None else str(e.name): e.directory.entries
                               for e in entry.directory.entries}

    def data(self, language_entry):
        data = language_entry.data.struct
        return self.pe.get_data(data.OffsetToData, data.Size)

    def test_every_id_under_its_type_in_us_english(self):
        self.assertEqual(set(self.types), {RT_BITMAP, "SOUND", RT_VERSION})
        self.assertEqual(set(self.types[RT_BITMAP]), set(BITMAPS))
        self.assertEqual(set(self.types["SOUND"]), SOUNDS)
        self.assertEqual(set(self.types[RT_VERSION]), {1})
        for kind, entries in self.types.items():
            for rid, languages in entries.items():
                self.assertEqual([(l.id, l.data.lang, l.data.sublang) for l in languages],
                                 [(US_ENGLISH, 0x09, 0x01)], f"{kind}/{rid:#x}")

    def test_contents_are_the_script_files(self):
        files = script_files()
        self.assertEqual(set(files), set(BITMAPS) | SOUNDS)
        for rid, (kind, path) in files.items():
            expected = path.read_bytes()
            if kind == "BITMAP":
                data = self.data(self.types[RT_BITMAP][rid][0])
                self.assertEqual(data, expected[14:], f"bitmap {rid:#x}")
                size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", data)
                self.assertEqual((size, (width, abs(height)), bits, compression), (40, BITMAPS[rid], 8, 0),
                                 f"bitmap {rid:#x}")
            else:
                data = self.data(self.types["SOUND"][rid][0])
                self.assertEqual(data, expected, f"sound {rid:#x}")
                self.assertEqual((data[:4], data[8:12]), (b"RIFF", b"WAVE"), f"sound {rid:#x}")


class Version(unittest.TestCase):
    def test_fixed_part(self):
        fixed = load().VS_FIXEDFILEINFO[0]
        major, minor, patch = (int(part) for part in VERSION.split("."))
        packed = (major << 16 | minor, patch << 16)
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), packed)
        self.assertEqual((fixed.ProductVersionMS, fixed.ProductVersionLS), packed)
        self.assertEqual((fixed.FileOS, fixed.FileType, fixed.FileFlags, fixed.FileFlagsMask),
                         (0x10004, 1, 0, 0x3F))

    def test_strings_and_translation(self):
        tables = []
        translations = []
        for info in load().FileInfo[0]:
            if info.Key == b"StringFileInfo":
                tables += info.StringTable
            elif info.Key == b"VarFileInfo":
                translations += [var.entry for var in info.Var]
        self.assertEqual([t.LangID.upper() for t in tables], [b"040904B0"])
        self.assertEqual(translations, [{b"Translation": "0x0409 0x04b0"}])
        strings = tables[0].entries
        for key, value in {b"FileDescription": b"FS2002 Gauge.", b"FileVersion": VERSION.encode(),
                           b"ProductVersion": VERSION.encode(), b"OriginalFilename": b"tarnwick",
                           b"PrivateBuild": b"tarnwick"}.items():
            self.assertEqual(strings.get(key), value, key.decode())
        for key in (b"CompanyName", b"LegalTrademarks", b"ProductName", b"LegalCopyright", b"Comments",
                    b"InternalName", b"SpecialBuild"):
            self.assertTrue(strings.get(key), f"{key.decode()} missing or empty")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    GAU = pathlib.Path(sys.argv[1])
    RESOURCES = pathlib.Path(sys.argv[2])
    VERSION = sys.argv[3]
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[4:])
