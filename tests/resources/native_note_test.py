"""The native module carries every resource in its "Tarnwick" note, in a PT_NOTE segment
that a loaded segment covers, so a host reaches it from the module's load address the way
it walks program headers: usage native_note_test.py MODULE.so"""

import struct
import sys
import unittest

from tarnwick_tests.resources import LANGUAGE_EN_US, expected_resources, read, resources_dir

PT_LOAD, PT_NOTE = 1, 4
NOTE_OWNER = b"Tarnwick"
NOTE_TYPE = 0x52435352
MAGIC = 0x31525754
MODULE = None


def align(n, a):
    return (n + a - 1) & ~(a - 1)


def program_headers(elf):
    if elf[:4] != b"\x7fELF" or elf[5] != 1:
        raise ValueError("not a little-endian ELF file")
    if elf[4] == 2:  # 64-bit
        phoff, = struct.unpack_from("<Q", elf, 0x20)
        phentsize, phnum = struct.unpack_from("<HH", elf, 0x36)
        fields = [struct.unpack_from("<IIQQQQQQ", elf, phoff + i * phentsize) for i in range(phnum)]
        return [(t, off, vaddr, filesz, memsz, al) for t, _, off, vaddr, _, filesz, memsz, al in fields]
    phoff, = struct.unpack_from("<I", elf, 0x1C)
    phentsize, phnum = struct.unpack_from("<HH", elf, 0x2A)
    fields = [struct.unpack_from("<IIIIIIII", elf, phoff + i * phentsize) for i in range(phnum)]
    return [(t, off, vaddr, filesz, memsz, al) for t, off, vaddr, _, filesz, memsz, _, al in fields]


def notes(elf, offset, size, alignment):
    at, end = offset, offset + size
    while at + 12 <= end:
        namesz, descsz, kind = struct.unpack_from("<III", elf, at)
        name = elf[at + 12:at + 12 + namesz].rstrip(b"\0")
        desc_at = at + 12 + align(namesz, alignment)
        yield name, kind, desc_at, elf[desc_at:desc_at + descsz]
        at = desc_at + align(descsz, alignment)


class NativeNote(unittest.TestCase):
    def find_note(self):
        elf = read(MODULE)
        headers = program_headers(elf)
        loads = [h for h in headers if h[0] == PT_LOAD]
        found = []
        for kind, off, vaddr, filesz, _, al in headers:
            if kind != PT_NOTE:
                continue
            for name, ntype, desc_at, desc in notes(elf, off, filesz, max(al, 4)):
                if name == NOTE_OWNER and ntype == NOTE_TYPE:
                    address = vaddr + (desc_at - off)
                    mapped = any(lv <= address and address + len(desc) <= lv + lf for _, _, lv, lf, _, _ in loads)
                    found.append((desc, mapped))
        self.assertEqual(len(found), 1, "exactly one resource note in the PT_NOTE segments")
        return found[0]

    def test_note_is_loaded_and_holds_every_resource(self):
        desc, mapped = self.find_note()
        self.assertTrue(mapped, "the note lies in a loaded segment")
        magic, count = struct.unpack_from("<II", desc, 0)
        self.assertEqual(magic, MAGIC)
        got = {}
        for i in range(count):
            type_field, rid, language, offset, size = struct.unpack_from("<16sIIII", desc, 8 + 32 * i)
            kind = type_field.split(b"\0")[0].decode("ascii")
            self.assertEqual(type_field, kind.encode() + bytes(16 - len(kind)), "NUL-padded type")
            self.assertEqual(language, LANGUAGE_EN_US)
            self.assertLessEqual(offset + size, len(desc))
            self.assertEqual(offset % 4, 0, "entries start aligned")
            got[(kind, rid)] = desc[offset:offset + size]
        expected = expected_resources(resources_dir())
        self.assertEqual(sorted(got), sorted(expected))
        for key in sorted(expected):
            with self.subTest("%s %#x" % key):
                self.assertTrue(got[key] == expected[key], "content differs")
        # Bitmaps are DIBs as a resource compiler stores them: BITMAPINFOHEADER first.
        self.assertEqual(struct.unpack_from("<I", got[("#2", 0x1000)])[0], 40)
        self.assertEqual(got[("SOUND", 0x1600)][:4], b"RIFF")


if __name__ == "__main__":
    MODULE = sys.argv.pop(1)
    unittest.main()
