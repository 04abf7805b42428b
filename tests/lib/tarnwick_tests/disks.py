"""A full disk for tests of what a tool does when its writes fail."""

import contextlib
import os
import subprocess
import tempfile


@contextlib.contextmanager
def full_disk(test, size_kib=1024):
    """A small tmpfs whose free space is then used up; the files put there before
    `fill()` is called keep their room."""
    if os.geteuid() != 0:
        test.skipTest("mounting a small tmpfs for a full disk needs root")
    folder = tempfile.mkdtemp(prefix="tarnwick-full-")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size_kib}k", "tmpfs", folder],
                             capture_output=True)
    if mounted.returncode != 0:
        os.rmdir(folder)
        test.skipTest("cannot mount a tmpfs here: " + mounted.stderr.decode(errors="replace").strip())

    def fill():
        with contextlib.suppress(OSError), open(os.path.join(folder, "filler"), "wb", buffering=0) as f:
            while True:
                f.write(b"\0" * 4096)
    try:
        yield folder, fill
    finally:
        subprocess.run(["umount", folder], check=False)
        os.rmdir(folder)
