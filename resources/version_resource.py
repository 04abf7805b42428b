#!/usr/bin/python3
"""The version block as the resource compiler compiles it for tarnwick.gau, for a build
that carries the resources without one (the web module):

    version_resource.py WINDRES RESOURCE_SCRIPT OUT

compiles the script into a .res file with WINDRES and writes the data of its VERSION
resource (type 16, id 1) to OUT."""
import pathlib
import struct
import subprocess
import sys
import tempfile

RT_VERSION = 16


def read_id(data, at):
    """A .res name or type: 0xFFFF and a number, or a NUL-ended UTF-16 string."""
    if struct.unpack_from("<H", data, at)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def resources(data):
    """(type, name, bytes) of each resource of a .res file."""
    at = 0
    while at + 8 <= len(data):
        data_size, header_size = struct.unpack_from("<II", data, at)
        kind, after = read_id(data, at + 8)
        name, _ = read_id(data, after)
        body = at + header_size
        yield kind, name, data[body:body + data_size]
        at = (body + data_size + 3) & ~3


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    windres, script, out = argv[1], pathlib.Path(argv[2]).resolve(), pathlib.Path(argv[3])
    with tempfile.TemporaryDirectory() as folder:
        res = pathlib.Path(folder, "resources.res")
        subprocess.run([windres, "-i", script.name, "-O", "res", "-o", str(res)], cwd=script.parent, check=True)
        found = [body for kind, name, body in resources(res.read_bytes()) if kind == RT_VERSION and name == 1]
    if len(found) != 1:
        print(f"{script}: no one version block (type 16, id 1)", file=sys.stderr)
        return 1
    out.write_bytes(found[0])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
