"""Running a bench script as the trace tests run it: in its folder, by its file name, with
the arguments of its "# bench:" lines."""

import difflib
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


def differences(name, leg, native, other, stderr=True):
    """What differs between two runs of the script `name`, the native bench's and `leg`'s
    (CompletedProcess objects with bytes): the exit status, then a unified diff of the
    standard output (and of standard error, with `stderr`). Empty when they agree."""
    report = []
    if native.returncode != other.returncode:
        report.append(f"exit status: native {native.returncode}, {leg} {other.returncode}\n")
    streams = [("stdout", native.stdout, other.stdout)]
    if stderr:
        streams.append(("stderr", native.stderr, other.stderr))
    for stream, ours, theirs in streams:
        if ours != theirs:
            report += difflib.unified_diff(
                ours.decode("utf-8", "replace").splitlines(keepends=True),
                theirs.decode("utf-8", "replace").splitlines(keepends=True),
                fromfile=f"{name} {stream} (native)", tofile=f"{name} {stream} ({leg})")
            if b"\r\n" in theirs and b"\r\n" not in ours:
                report.append(f"the {leg} bench wrote \\r\\n line ends\n")
    return report
