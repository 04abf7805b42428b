#!/usr/bin/python3
"""The native module runs exactly one load-time routine of its own, init_launch_clock,
and exports exactly ImportTable and Linkage.

    load_time_test.py MODULE.so
"""
import struct
import subprocess
import sys


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def main(path):
    # Addresses of the module's local and global code symbols.
    names = {}
    for line in run("nm", "--defined-only", path).splitlines():
        parts = line.split()
        if len(parts) == 3:
            names.setdefault(int(parts[0], 16), []).append(parts[2])

    # The .init_array entries, read from its section contents.
    dump = run("objdump", "-s", "-j", ".init_array", path)
    data = b""
    for line in dump.splitlines():
        # " ADDRESS 4 groups of 8 hex digits  ASCII"
        if not line.startswith(" "):
            continue
        address, _, rest = line.strip().partition(" ")
        if all(c in "0123456789abcdef" for c in address):
            data += bytes.fromhex(rest[:35].replace(" ", ""))
    entries = [struct.unpack_from("<Q", data, i)[0] for i in range(0, len(data) - len(data) % 8, 8)]
    routines = sorted(name for address in entries for name in names.get(address, ["?"]))
    own = [name for name in routines if name != "frame_dummy"]
    ok = True
    if own != ["_Z17init_launch_clockv"]:
        print(f"load-time routines of the module's own: {own}, expected only init_launch_clock")
        ok = False

    exported = sorted(line.split()[-1] for line in run("nm", "-D", "--defined-only", path).splitlines())
    if exported != ["ImportTable", "Linkage"]:
        print(f"exported: {exported}, expected ImportTable and Linkage")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
