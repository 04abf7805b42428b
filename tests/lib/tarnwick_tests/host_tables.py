"""Tables the module and the bench compile, read for the Python tests from their one
place: the host's tokens by the host's names (module/host_tokens.h) and the lamp's
pictures (launch/lamp_pictures.h)."""

import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parents[3]


def _text(path):
    return (ROOT / path).read_text(encoding="utf-8")


def _enum(text, opening):
    """{member: number} of the enum whose body follows `opening`."""
    body = text.split(opening, 1)[1].split("};", 1)[0]
    return {name: int(number) for name, number in re.findall(r"^\s*(\w+) = (\d+),", body, re.M)}


# The host's name of each token the module uses, and its number.
TOKENS = _enum(_text("module/host_tokens.h"), "enum : uint32_t {")

# Each lamp picture's number: {state: (number, glass colour as (r, g, b))}.
_LAMP = _text("launch/lamp_pictures.h")
_NUMBERS = _enum(_LAMP, "enum class lamp_picture : uint16_t {")
LAMP_PICTURES = {
    state: (_NUMBERS[member], tuple(int(rgb[i:i + 2], 16) for i in (0, 2, 4)))
    for member, state, rgb in re.findall(
        r'\{lamp_picture::(\w+), "(\w+)", "\w+", 0x([0-9A-Fa-f]{6}),', _LAMP)
}
