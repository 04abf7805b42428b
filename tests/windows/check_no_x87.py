#!/usr/bin/python3
"""No x87 floating point in the module's own 32-bit code: every computation on doubles
and floats is SSE2, so the results are the same bits as on every other build.

    check_no_x87.py OBJDUMP OBJECT_LIST

OBJECT_LIST names the module's object files, one a line (or ';'-separated). The 32-bit
calling convention returns a double in st(0), so two x87 moves stay allowed, and only
where that convention needs them: a load (fld) on the way out of a function, and a
store-and-pop (fstp) right after a call, taking the callee's result. Anything else that
touches the x87 unit (arithmetic, comparison, conversion, constants) fails the check.
"""
import re
import subprocess
import sys

LOADS = {"fld", "fldl", "flds"}
STORES = {"fstp", "fstpl", "fstps"}
RETURN_WINDOW = 12  # instructions from the load to the function's ret
CALL_WINDOW = 3  # instructions from the call to the store

FUNCTION = re.compile(r"^[0-9a-f]+ <(.+)>:$")
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\s+(\S+)(?:\s+(.*))?$")


def functions(listing):
    name, body = None, []
    for line in listing.splitlines():
        header = FUNCTION.match(line)
        if header:
            if name is not None:
                yield name, body
            name, body = header.group(1), []
            continue
        instruction = INSTRUCTION.match(line)
        if instruction and name is not None:
            body.append((instruction.group(1), instruction.group(2), instruction.group(3) or ""))
    if name is not None:
        yield name, body


def is_x87(mnemonic):
    # x87 mnemonics all start with "f"; no SSE or integer one does.
    return mnemonic.startswith("f")


def violations(name, body):
    found = []
    for index, (address, mnemonic, operands) in enumerate(body):
        if not is_x87(mnemonic):
            continue
        # A load from memory (a local, or a global at its address) on the way out.
        if mnemonic in LOADS and not operands.startswith("%st"):
            following = [m for _, m, _ in body[index + 1:index + 1 + RETURN_WINDOW]]
            tail = following[:following.index("ret")] if "ret" in following else None
            if tail is not None and not any(is_x87(m) or m.startswith(("call", "j")) for m in tail):
                continue
        if mnemonic in STORES:
            before = [m for _, m, _ in body[max(0, index - CALL_WINDOW):index]]
            if any(m.startswith("call") for m in before):
                continue
        found.append(f"{name} +{address}: {mnemonic} {operands}".rstrip())
    return found


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    objdump = argv[1]
    with open(argv[2]) as f:
        objects = [o for o in re.split(r"[;\n]", f.read()) if o.strip()]
    if not objects:
        print("no object files listed")
        return 1
    bad = []
    instructions = 0
    for path in objects:
        listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", path], check=True, capture_output=True,
                                 text=True).stdout
        for name, body in functions(listing):
            instructions += len(body)
            bad += [f"{path}: {v}" for v in violations(name, body)]
    if instructions == 0:
        print("no instructions found: is the object list right?")
        return 1
    print(f"{len(objects)} object files, {instructions} instructions")
    if bad:
        print("x87 instructions beyond returning a double:")
        print("\n".join(bad))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
