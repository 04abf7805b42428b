#!/usr/bin/python3
"""Every `#include "..."` of the tree runs the way ARCHITECTURE.md's table of rooms allows:
a file includes files of its own room and of the rooms its room's row names, nothing else.
The table is read from ARCHITECTURE.md itself, so the document and the check are one.

    includes_test.py SOURCE_ROOT
"""
import os
import re
import sys

from source_files import cpp_files

HEADING = "## Which way the rooms depend"
DECLARATIONS = "the module's declarations"
EVERY_ROOM = "every room"
NOTHING = "—"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
QUOTED = re.compile(r"`([^`]+)`")


def read_table(architecture):
    """{room: set of rooms or files it may include, or None for every room}, and the
    module's declarations, from the section under HEADING."""
    with open(architecture, encoding="utf-8") as f:
        text = f.read()
    if HEADING not in text:
        raise ValueError(f"no section '{HEADING}'")
    section = text.split(HEADING, 1)[1].split("\n## ", 1)[0]
    # The paragraph that names the module's declarations.
    paragraph = next((p for p in section.split("\n\n") if p.startswith("The module's declarations:")), "")
    declarations = set(QUOTED.findall(paragraph))
    allowed = {}
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")] if line.startswith("|") else []
        if len(cells) != 2 or not cells[0].startswith("`"):
            continue
        rooms, reach = QUOTED.findall(cells[0]), cells[1]
        targets = set(QUOTED.findall(reach))
        words = QUOTED.sub("", reach).replace(",", " ").split()
        rest = " ".join(words)
        for room in rooms:
            if rest == EVERY_ROOM:
                allowed[room] = None
            elif rest in ("", NOTHING, DECLARATIONS):
                allowed[room] = targets | ({DECLARATIONS} if rest == DECLARATIONS else set())
            else:
                raise ValueError(f"row of {room}: cannot read '{reach}'")
    if not allowed or not declarations:
        raise ValueError("no rooms, or no paragraph 'The module's declarations: ...'")
    for room, reach in allowed.items():
        if reach is not None and DECLARATIONS in reach:
            allowed[room] = (reach - {DECLARATIONS}) | declarations
    return allowed


def room_of(path, rooms):
    """The longest room that holds `path`."""
    holding = [r for r in rooms if path.startswith(r)]
    return max(holding, key=len) if holding else None


def wrong_way(root, allowed):
    """(file, line number, included, reason) for every include against the table."""
    rooms = list(allowed)
    faults = []
    for path in cpp_files(root):
        room = room_of(path, rooms)
        if room is None:
            faults.append((path, 0, "", "is in no room of the table"))
            continue
        reach = allowed[room]
        with open(os.path.join(root, path), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = match.group(1)
                target_room = room_of(included, rooms)
                if target_room is None:
                    faults.append((path, number, included, "is in no room of the table"))
                elif target_room == room or reach is None:
                    continue
                elif target_room not in reach and included not in reach:
                    faults.append((path, number, included, f"{room} may not include from {target_room}"))
    return faults


def main(root):
    allowed = read_table(os.path.join(root, "ARCHITECTURE.md"))
    faults = wrong_way(root, allowed)
    for path, number, included, reason in faults:
        print(f"{path}:{number}: {included} {reason}" if included else f"{path} {reason}")
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
