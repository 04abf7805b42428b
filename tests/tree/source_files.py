"""The tree's files, and its C++ files: those git knows of (tracked, or new and not ignored), or, outside
a git checkout, every one below the root but the build folders."""
import os
import subprocess

CPP_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")


def tree_files(root):
    """Every file of the tree: paths relative to `root`, with '/' separators, sorted."""
    try:
        listing = subprocess.run(
            ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
            check=True, capture_output=True).stdout.decode()
        paths = [p for p in listing.split("\0") if p]
    except (OSError, subprocess.CalledProcessError):
        paths = []
        for folder, subfolders, files in os.walk(root):
            subfolders[:] = [d for d in subfolders if not d.startswith((".", "build"))]
            paths += [os.path.relpath(os.path.join(folder, f), root).replace(os.sep, "/") for f in files]
    return sorted(p for p in paths if os.path.isfile(os.path.join(root, p)))


def cpp_files(root):
    """The C++ files of tree_files(root)."""
    return [p for p in tree_files(root) if p.endswith(CPP_SUFFIXES)]
