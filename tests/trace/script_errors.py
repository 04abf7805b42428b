"""The bench's refusals of a script: each row a script whose last line the bench refuses,
the message it gives and its exit status. Read by script_errors_test.py and by the Windows
legs (tests/windows/compare_traces.py), which run each row as a script of its own."""
import pathlib

# (name, script, message, exit status, bench arguments). Exit status 2: a fault in the
# script, reported as "NAME.tws:LINE: MESSAGE" for its last line; 1: anything else that
# stops the run, reported as "tarnwick-bench: MESSAGE". Lines before the last set the
# case up, or show the case's neighbour that is accepted.
ROWS = [
    ("bad_clock", b"clock 2004-02-29T23:59:59.999Z\nclock 2003-02-29T00:00:00.000Z",
     "bad clock '2003-02-29T00:00:00.000Z', expected YYYY-MM-DDTHH:MM:SS.mmmZ", 2, []),
    ("bad_number", b"var 60 1\nframe 2 40\nframe 1 4O", "bad number '4O'", 2, []),
    ("click_not_on_panel", b"install lamp\nclick switch 10 10", "gauge 'switch' is not on the panel", 2, []),
    ("clock_range", b"wait -1000\nframe 1000000 1000000000000000", "the clock would leave its range", 2, []),
    # The implicit load before "install" counts as the load.
    ("implicit_then_load", b"install lamp\nload", "the module is already loaded", 2, []),
    ("int_out_of_range", b"var 4294967295 1\nvar 4294967296 1", "number out of range '4294967296'", 2, []),
    # Bytes that are not UTF-8: fine in a comment, no command.
    ("invalid_utf8", "var 60 1 # café in a comment is fine\n".encode() + b"\xff\xfe frame",
     r"unknown command '\xff\xfe'", 2, []),
    ("long_line", b"var 60 1\nvar 61 " + b"1" * 70000, "line too long", 2, []),
    # A module that cannot be loaded stops the run before the command that needs it.
    ("module_missing", b"var 60 1\ninstall switch",
     "cannot load the module no-such-module.so: ./no-such-module.so: cannot open shared object file: "
     "No such file or directory", 1, ["--module", "no-such-module.so"]),
    # A NUL inside a word.
    ("nul_byte", b"var 60 1\nvar 60\x00 1", r"bad number '60\x00'", 2, []),
    ("remove_not_on_panel", b"install switch lamp\nremove lamp\nremove lamp", "gauge 'lamp' is not on the panel", 2, []),
    ("second_load", b"load\nframe\nload", "the module is already loaded", 2, []),
    # A NUL byte in a file name is refused before anything is written.
    ("snapshot_nul", b"install lamp\nframe\nsnapshot panel\x00.png",
     r"bad file name 'panel\x00.png': it holds a control character", 2, []),
    ("unknown_command", b"var 60 1\ninstall lamp\njump 1", "unknown command 'jump'", 2, []),
    ("unknown_gauge", b"install switch lamp\ninstall lamp Switch", "unknown gauge 'Switch'", 2, []),
    ("unknown_zone", b"zone Europe/Berlin\nzone ../../../etc/localtime",
     "unknown time zone '../../../etc/localtime'", 2, []),
    ("word_count", b"install switch\nclick switch 10", "wrong number of words for 'click'", 2, []),
    ("zone_missing", b"zone Etc/GMT+5\nzone Europe/Atlantis", "unknown time zone 'Europe/Atlantis'", 2, []),
    ("zone_not_a_zone_file", b"zone America/Argentina/Buenos_Aires\nzone iso3166.tab",
     "unknown time zone 'iso3166.tab'", 2, []),
]

# After the refused line, to show that nothing after it runs.
AFTER = b"frame\n"


def script_text(script, arguments):
    """The script file of a row: its bench arguments as a directive, its lines, AFTER."""
    directive = ("# bench: " + " ".join(arguments) + "\n").encode() if arguments else b""
    return directive + script + b"\n" + AFTER


def write_scripts(folder):
    """Writes each row as error_NAME.tws into `folder`; returns the paths."""
    paths = []
    for name, script, _, _, arguments in ROWS:
        path = pathlib.Path(folder) / f"error_{name}.tws"
        path.write_bytes(script_text(script, arguments))
        paths.append(path)
    return paths
