"""The bench's refusals of a script: each row a script whose last line the bench refuses,
the message it gives and its exit status. Read by tests/trace/script_errors_test.py, by
the Windows legs (tests/windows/compare_traces.py) and by the web bench's trace test,
which run each row as a script of its own."""
import pathlib


def script_commands():
    """The script language's commands, in the bench's order (script_commands.txt)."""
    lines = (pathlib.Path(__file__).with_name("script_commands.txt")).read_text().splitlines()
    return [line.strip() for line in lines if line.strip() and not line.startswith("#")]


# What an unknown command is told after its word.
COMMANDS = ", expected " + ", ".join(script_commands()[:-1]) + " or " + script_commands()[-1]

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
    ("int_out_of_range", b"var 4294967295 1\nvar 4294967296 1",
     "number out of range '4294967296', expected 0 to 4294967295", 2, []),
    ("ms_out_of_range", b"wait -1152921504606846976\nwait 1152921504606846977",
     "number out of range '1152921504606846977', expected -1152921504606846976 to 1152921504606846976", 2, []),
    # Bytes that are not UTF-8: fine in a comment, no command.
    ("invalid_utf8", "var 60 1 # café in a comment is fine\n".encode() + b"\xff\xfe frame",
     r"unknown command '\xff\xfe'" + COMMANDS, 2, []),
    # A host variable by the host's name, or a number; any other word lists the names.
    ("unknown_variable", b"var AIRSPEED 85\nvar 61 85\nvar AIR_SPEED 85",
     "unknown host variable 'AIR_SPEED' (did you mean 'AIRSPEED'?), expected TICK18, GROUND_ALTITUDE, "
     "AIRCRAFT_ON_GROUND, AIRSPEED, VERTICAL_SPEED, PLANE_ALTITUDE, ENGINE1_THROTTLE_LEVER_POS, "
     "ENGINE1_MIXTURE_LEVER_POS, ENGINE1_N1_RPM, DISPLAY_UNITS, AMBIENT_WIND_VEL or ELEVATOR_DEFLECTION "
     "(or a token's number)", 2, []),
    ("parameters_unknown_gauge", b"parameters display units metric\nparameters dispaly units metric",
     "unknown gauge 'dispaly' (did you mean 'display'?), expected switch, lamp, setup or display", 2, []),
    ("parameters_word_count", b"parameters lamp\nparameters", "wrong number of words for 'parameters', expected "
     "parameters GAUGE [TEXT...]", 2, []),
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
    ("unknown_command", b"var 60 1\ninstall lamp\njump 1", "unknown command 'jump'" + COMMANDS, 2, []),
    # A slip of the keyboard names the word meant.
    ("misspelt_command", b"install lamp\nfrme 2", "unknown command 'frme' (did you mean 'frame'?)" + COMMANDS, 2, []),
    ("unknown_gauge", b"install switch lamp\ninstall lamp Switch",
     "unknown gauge 'Switch' (did you mean 'switch'?), expected switch, lamp, setup or display", 2, []),
    ("misspelt_gauge", b"install switch\nclick swtich 10 10",
     "unknown gauge 'swtich' (did you mean 'switch'?), expected switch, lamp, setup or display", 2, []),
    ("misspelt_event", b"install switch\nclick switch 10 10 rigth",
     "unknown mouse event 'rigth' (did you mean 'right'?), expected left, right, middle, leftdouble, leftdrag, "
     "leftrelease, leftrepeat, wheelup or wheeldown", 2, []),
    ("unknown_zone", b"zone Europe/Berlin\nzone ../../../etc/localtime",
     "unknown time zone '../../../etc/localtime'", 2, []),
    ("word_count", b"install switch\nclick switch 10",
     "wrong number of words for 'click', expected click GAUGE X Y [EVENT]", 2, []),
    ("word_count_of_a_form", b"soundlib 0x1400 play 1 2\nsoundlib 0x1400 load 1 2",
     "wrong number of words for 'soundlib', expected soundlib RES load R", 2, []),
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
