"""Compiles tarnwick.rc with the Windows resource compiler, links it into an otherwise
empty library and reads the resources and version block back with pefile.
Usage: resource_script_test.py WINDRES LINKER VERSION
(VERSION: MAJOR.MINOR.PATCH as the build read it from tarnwick.rc)"""

import os
import subprocess
import sys
import tempfile
import unittest

try:
    import pefile
except ImportError:  # python3-pefile, from tools/install-deps
    print("pefile is not installed: skipped")
    sys.exit(77)

from tarnwick_tests.resources import LANGUAGE_EN_US, expected_resources, resources_dir

WINDRES = LINKER = VERSION = None
RT_BITMAP, RT_VERSION = 2, 16


class ResourceScript(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        obj, dll = os.path.join(cls.tmp.name, "r.o"), os.path.join(cls.tmp.name, "r.dll")
        subprocess.run([WINDRES, "-i", os.path.join(resources_dir(), "tarnwick.rc"), "-O", "coff", "-o", obj],
                       check=True)
        subprocess.run([LINKER, "--dll", "-e", "0", "-o", dll, obj], check=True)
        cls.pe = pefile.PE(dll)

    @classmethod
    def tearDownClass(cls):
        cls.pe.close()
        cls.tmp.cleanup()

    def test_every_resource_in_us_english_with_its_content(self):
        got = {}
        for rtype in self.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            name = str(rtype.name) if rtype.name is not None else "#%d" % rtype.id
            for entry in rtype.directory.entries:
                for lang in entry.directory.entries:
                    self.assertEqual(lang.id, LANGUAGE_EN_US)
                    data = self.pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
                    got[(name, entry.id)] = data
        self.assertIn(("#%d" % RT_VERSION, 1), got)
        del got[("#%d" % RT_VERSION, 1)]
        expected = expected_resources(resources_dir())
        self.assertEqual(sorted(got), sorted(expected))
        for key in sorted(expected):
            with self.subTest("%s %#x" % key):
                self.assertTrue(got[key] == expected[key])

    def test_version_block(self):
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        major, minor, patch = (int(part) for part in VERSION.split("."))
        packed = (major << 16 | minor, patch << 16)
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), packed)
        self.assertEqual((fixed.ProductVersionMS, fixed.ProductVersionLS), packed)
        self.assertEqual((fixed.FileOS, fixed.FileType, fixed.FileFlags, fixed.FileFlagsMask), (0x10004, 1, 0, 0x3F))
        tables, translations = [], []
        for info in self.pe.FileInfo[0]:
            if info.Key == b"StringFileInfo":
                tables += info.StringTable
            elif info.Key == b"VarFileInfo":
                translations += [v.entry for v in info.Var]
        self.assertEqual([t.LangID for t in tables], [b"040904B0"])
        self.assertEqual(translations, [{b"Translation": "0x0409 0x04b0"}])
        strings = tables[0].entries
        for key, value in [(b"FileVersion", VERSION.encode()), (b"ProductVersion", VERSION.encode()),
                           (b"FileDescription", b"FS2002 Gauge."), (b"OriginalFilename", b"tarnwick"),
                           (b"PrivateBuild", b"tarnwick"), (b"CompanyName", b"Tarnwick")]:
            self.assertEqual(strings.get(key), value, key)
        for key in (b"LegalTrademarks", b"ProductName", b"LegalCopyright", b"Comments", b"InternalName",
                    b"SpecialBuild"):
            self.assertTrue(strings.get(key), key)


if __name__ == "__main__":
    WINDRES, LINKER, VERSION = sys.argv.pop(1), sys.argv.pop(1), sys.argv.pop(1)
    unittest.main()
