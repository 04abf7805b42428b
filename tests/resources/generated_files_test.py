"""The committed bitmaps and sounds are exactly what the generator makes today."""

import os
import subprocess
import sys
import tempfile
import unittest

from tarnwick_tests.resources import read, rc_resources, resources_dir

RES = resources_dir()


def files_under(root):
    out = set()
    for sub in ("bitmaps", "sounds"):
        for dirpath, _, names in os.walk(os.path.join(root, sub)):
            out |= {os.path.relpath(os.path.join(dirpath, n), root) for n in names}
    return out


class GeneratedFiles(unittest.TestCase):
    def test_committed_files_match_the_generator(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, os.path.join(RES, "generate_resources.py"), out], check=True)
            made = files_under(out)
            _, entries = rc_resources(os.path.join(RES, "tarnwick.rc"))
            self.assertEqual({name for _, _, name in entries}, made, "the script names what the generator makes")
            self.assertEqual(files_under(RES), made, "no stale or missing committed files")
            for name in sorted(made):
                with self.subTest(name):
                    self.assertTrue(read(os.path.join(out, name)) == read(os.path.join(RES, name)),
                                    "%s differs from the generator's output; rerun generate_resources.py" % name)


if __name__ == "__main__":
    unittest.main()
