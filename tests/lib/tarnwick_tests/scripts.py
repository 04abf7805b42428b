"""Running a bench script as the trace tests run it: in its folder, by its file name, with
the arguments of its "# bench:" lines."""

import shlex
import subprocess


def bench_arguments(script):
    """The arguments of the "# bench: ..." lines that open `script` (a pathlib.Path)."""
    arguments = []
    for raw in script.read_bytes().splitlines():
        line = raw.decode("utf-8", "replace").strip()
        if not line.startswith("#"):
            break
        key, sep, value = line[1:].partition(":")
        if sep and key.strip() == "bench":
            arguments += shlex.split(value)
    return arguments


def run(command, cwd, env=None):
    return subprocess.run(command, cwd=cwd, env=env, capture_output=True, timeout=300)
