"""Wine for the Windows legs: a fresh prefix for a run, and the way to run 32-bit Windows
programs under wine32 (directly, or under qemu-user where the kernel runs no 32-bit
programs)."""
import contextlib
import os
import pathlib
import shutil
import subprocess
import tempfile

from tarnwick_tests.scripts import run


class PrefixError(Exception):
    pass


@contextlib.contextmanager
def wine_prefix(boot_command):
    """A fresh prefix made by `boot_command wineboot`, the last word of boot_command being
    wine's loader; yields the environment that uses it. Raises PrefixError when wine
    cannot make it."""
    prefix = tempfile.mkdtemp(prefix="tarnwick-wine-")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", DISPLAY="")
    wineserver = pathlib.Path(boot_command[-1]).with_name("wineserver")
    try:
        # The prefix is made once, before the scripts run side by side in it.
        boot = run(boot_command + ["wineboot", "--init"], prefix, env)
        if boot.returncode != 0:
            raise PrefixError("wine could not create its prefix: " + boot.stderr.decode("utf-8", "replace"))
        yield env
    finally:
        if wineserver.exists():
            subprocess.run([str(wineserver), "-k"], env=env, capture_output=True, timeout=60)
        shutil.rmtree(prefix, ignore_errors=True)


PROBE = b".globl _start\n_start:\n  movl $1, %eax\n  movl $42, %ebx\n  int $0x80\n"  # exit(42)

# Under qemu: a guest address space that ends right above the page wine maps at
# 0x7ffe0000. Wine reserves every free range above its 2 GiB user space in 64 KiB steps,
# which costs qemu 50-90 s at each start in the default 4 GiB space and nothing here.
QEMU_GUEST_SPACE = "0x7fff0000"


def kernel_runs_32_bit(workdir):
    """(True, "") if a tiny 32-bit Linux program runs and exits 42, else (False, why)."""
    objects = pathlib.Path(workdir) / "probe.o"
    program = pathlib.Path(workdir) / "probe"
    subprocess.run(["as", "--32", "-o", str(objects), "-"], input=PROBE, check=True)
    subprocess.run(["ld", "-m", "elf_i386", "-o", str(program), str(objects)], check=True)
    try:
        status = subprocess.run([str(program)], timeout=30).returncode
    except OSError as error:
        return False, error.strerror
    return status == 42, f"exit status {status}"


def wine32_dlls(wine32):
    """Wine32's Windows libraries, found from its loader as the loader finds its own."""
    return pathlib.Path(wine32).resolve().parent.parent / "i386-linux-gnu" / "wine" / "i386-windows"


def link_wow64_system(prefix, dlls):
    """Fills the prefix's 32-bit system folder as wineboot's 32-bit half would have."""
    system = pathlib.Path(prefix) / "drive_c" / "windows" / "syswow64"
    system.mkdir(parents=True, exist_ok=True)
    for library in dlls.iterdir():
        target = system / library.name
        if library.suffix in (".dll", ".exe", ".drv", ".sys") and not target.exists():
            target.symlink_to(library)


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


class Skipped(Exception):
    """The leg cannot run here; the message says why."""


@contextlib.contextmanager
def wine32_session(wine32):
    """Yields (command, env): the words that run a 32-bit Windows program under wine32, in
    a fresh prefix, directly or under qemu-user where the kernel runs no 32-bit programs.
    Raises Skipped, or PrefixError when wine cannot make its prefix."""
    if not os.access(wine32, os.X_OK):
        raise Skipped(f"no {wine32} (package wine32:i386; tools/install-deps installs it)")
    with tempfile.TemporaryDirectory(prefix="tarnwick-probe32-") as workdir:
        native, why = kernel_runs_32_bit(workdir)
    extra_environment = {}
    wine64 = pathlib.Path(wine32).with_name("wine64")
    if native:
        command = [wine32]
        boot = [str(wine64)] if os.access(wine64, os.X_OK) else command
        print("this kernel runs 32-bit programs: wine32 runs directly")
    else:
        qemu = shutil.which("qemu-i386-static") or shutil.which("qemu-i386")
        if qemu is None or not os.access(wine64, os.X_OK):
            missing = "qemu-user (package qemu-user-static)" if qemu is None else f"{wine64} (package wine64)"
            raise Skipped(f"this kernel runs no 32-bit programs ({why}), and the way round it under qemu"
                          f" needs {missing}; tools/install-deps installs it")
        dlls = wine32_dlls(wine32)
        if not dlls.is_dir():
            raise PrefixError(f"wine32's Windows libraries are not at {dlls}")
        print(f"this kernel runs no 32-bit programs ({why}): wine32 runs under {qemu}")
        command = [qemu, "-R", QEMU_GUEST_SPACE, wine32]
        # The 64-bit wine makes the prefix: wineboot's 32-bit helpers spin for minutes under qemu.
        boot = [str(wine64)]
        # The loader re-executes itself at start, which this kernel refuses; go on as is.
        extra_environment["WINELOADERNOEXEC"] = "1"
    with wine_prefix(boot) as wine_env:
        if not native:
            link_wow64_system(wine_env["WINEPREFIX"], dlls)
        yield command, dict(wine_env, **extra_environment)


SKIPPED = 77  # ctest's SKIP_RETURN_CODE for the wine legs


def status_in(session, body):
    """Runs body(command, env) in a wine session: a skip or a broken prefix becomes the
    test's status, with its reason printed."""
    try:
        with session as (command, env):
            return body(command, env)
    except Skipped as why:
        print(f"skipped: {why}")
        return SKIPPED
    except PrefixError as error:
        print(error)
        return 1
