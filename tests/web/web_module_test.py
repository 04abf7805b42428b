#!/usr/bin/python3
"""The web module carries the shipped module's resources: its exported resource
directory (platform/native_resources.h), read from tarnwick.wasm's bytes, lists each
bitmap and sound of the resource script with the bytes a Windows resource compiler
stores, and the version block with the very bytes of tarnwick.gau's, all in US English.

usage: web_module_test.py TARNWICK_WASM TARNWICK_GAU
"""
import importlib.util
import pathlib
import struct
import sys
import unittest

HERE = pathlib.Path(__file__).resolve().parent
from tarnwick_tests.resources import LANGUAGE_EN_US, expected_resources, resources_dir

MAGIC = struct.pack("<I", 0x31525754)  # "TWR1"
ENTRY = struct.Struct("<16sIIII")
RT_VERSION = 16
SKIPPED = 77
WASM = GAU = None


def directory(module):
    """{(type, id): (language, bytes)} of the one resource directory in the module."""
    at = module.find(MAGIC)
    if at < 0 or module.find(MAGIC, at + 1) >= 0:
        raise AssertionError("not one resource directory in the module")
    (count,) = struct.unpack_from("<I", module, at + 4)
    found = {}
    for i in range(count):
        kind, rid, language, offset, size = ENTRY.unpack_from(module, at + 8 + i * ENTRY.size)
        found[(kind.rstrip(b"\0").decode(), rid)] = (language, module[at + offset:at + offset + size])
    return found


def gau_version_block(gau):
    import pefile
    pe = pefile.PE(str(gau))
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id == RT_VERSION:
            data = kind.directory.entries[0].directory.entries[0].data.struct
            return pe.get_data(data.OffsetToData, data.Size)
    raise AssertionError("tarnwick.gau has no version block")


class WebModuleResources(unittest.TestCase):
    def test_the_shipped_modules_resources(self):
        found = directory(pathlib.Path(WASM).read_bytes())
        expected = expected_resources(resources_dir())
        expected[("#16", 1)] = gau_version_block(GAU)
        self.assertEqual(set(found), set(expected))
        for key, contents in expected.items():
            with self.subTest(resource=key):
                self.assertEqual(found[key], (LANGUAGE_EN_US, contents))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    if importlib.util.find_spec("pefile") is None:
        print(f"skipped: no pefile for {sys.executable} (package python3-pefile)")
        sys.exit(SKIPPED)
    WASM, GAU = sys.argv[1], sys.argv[2]
    if not pathlib.Path(GAU).exists():
        print(f"skipped: no {GAU} (the Windows module's build needs g++-mingw-w64-i686)")
        sys.exit(SKIPPED)
    unittest.main(argv=sys.argv[:1], verbosity=2)
