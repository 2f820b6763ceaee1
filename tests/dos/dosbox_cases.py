#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Runs INSTALL.COM and our small DOS test programs in DOSBox, headless.

Each case gets its own temporary folder, mounted as C:, with the programs it
needs, a key file, a batch file CASE.BAT that runs the case and writes each
return code into a file through "if errorlevel" lines, and a DOSBox
configuration whose autoexec mounts the folder, calls CASE.BAT and exits.
DOSBox runs under a timeout; the results are read from files in the folder.

    dosbox_cases.py --list
    dosbox_cases.py --case NAME --programs DIR --install-com FILE [--linux-installer FILE]
"""

import argparse
import difflib
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

# A case takes a few seconds; the limit only catches a program waiting for a
# key that never comes, with room for a machine busy with other tests.
DOSBOX_TIMEOUT = 40
SCREEN_ROWS = 25
SCREEN_COLUMNS = 80
SCREEN_RECORD = b"S"
BELL_RECORD = b"B"

# Code page 437 below 20h and at 7Fh as the PC shows those bytes; the rest is
# Python's cp437 codec.
LOW_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"

F1 = b"\x00\x3b"
ENTER = b"\r"
ESCAPE = b"\x1b"
LINUX_SEPARATOR = "----- end of screen -----"


class CaseFailure(Exception):
    pass


def cp437_to_text(data):
    out = []
    for byte in data:
        if byte < 0x20:
            out.append(LOW_GLYPHS[byte])
        elif byte == 0x7F:
            out.append("⌂")
        else:
            out.append(bytes([byte]).decode("cp437"))
    return "".join(out)


def screen_rows(record):
    """The 25 rows of a 4,000-byte screen record as text."""
    characters = record[0::2]
    return [
        cp437_to_text(characters[row * SCREEN_COLUMNS:(row + 1) * SCREEN_COLUMNS])
        for row in range(SCREEN_ROWS)
    ]


def parse_capture(data):
    """The capture as a list of events: ("screen", rows) or ("bell", None)."""
    events = []
    position = 0
    while position < len(data):
        tag = data[position:position + 1]
        position += 1
        if tag == BELL_RECORD:
            events.append(("bell", None))
        elif tag == SCREEN_RECORD:
            record = data[position:position + 2 * SCREEN_ROWS * SCREEN_COLUMNS]
            if len(record) != 2 * SCREEN_ROWS * SCREEN_COLUMNS:
                raise CaseFailure("screen capture ends inside a record")
            events.append(("screen", screen_rows(record)))
            position += len(record)
        else:
            raise CaseFailure(f"screen capture holds an unknown record {tag!r}")
    return events


def errorlevel_lines(result_file):
    """Batch lines that leave the last program's return code in result_file:
    "if errorlevel N" holds for every N up to the code, so the last one to set
    the variable is the code itself. (DOSBox opens a line's redirection before
    it tests the condition, so the lines set a variable and one echo writes.)"""
    lines = [f"if errorlevel {n} set QRC={n}" for n in range(256)]
    return lines + [f"echo %QRC% > {result_file}", "set QRC="]


class DosFolder:
    """A temporary folder that DOSBox mounts as C:."""

    def __init__(self, programs, install_com):
        self.programs = Path(programs)
        self.install_com = Path(install_com)
        self.path = Path(tempfile.mkdtemp(prefix="quorlix-dos-"))

    def close(self):
        shutil.rmtree(self.path, ignore_errors=True)

    def add_program(self, name):
        source = self.install_com if name == "INSTALL.COM" else self.programs / name
        if not source.is_file():
            raise CaseFailure(f"{source} is missing: build the DOS programs first")
        shutil.copyfile(source, self.path / name)

    def write(self, name, data):
        (self.path / name).write_bytes(data)

    def read(self, name):
        file = self.path / name
        if not file.is_file():
            raise CaseFailure(f"the case wrote no {name}")
        return file.read_bytes()

    def return_code(self, name):
        text = self.read(name).decode("ascii").strip()
        return int(text)

    def run(self, commands, capture_screens=False, mounts=()):
        """Runs the batch lines `commands` (bytes or str) in DOSBox; `mounts`
        are DOSBox commands run before them, such as an imgmount."""
        lines = [b"@echo off"]
        if capture_screens:
            lines.append(b"SCRCAP.COM")
        for command in commands:
            lines.append(command.encode("latin-1") if isinstance(command, str) else command)
        lines.append(b"echo done> DONE.TXT")
        self.write("CASE.BAT", b"\r\n".join(lines) + b"\r\n")
        config = (
            "[sdl]\nfullscreen=false\noutput=surface\n"
            "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
            "[cpu]\ncore=auto\ncycles=max\n"
            "[mixer]\nnosound=true\n"
            "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[speaker]\npcspeaker=false\ntandy=off\n"
            "[midi]\nmpu401=none\nmididevice=none\n"
            "[dos]\nxms=true\nems=true\numb=true\n"
            f"[autoexec]\nmount c \"{self.path}\"\n" + "".join(f"{m}\n" for m in mounts) +
            "c:\ncall CASE.BAT\nexit\n"
        )
        config_file = self.path / "dosbox.conf"
        config_file.write_text(config)
        # HOME too: DOSBox keeps files of its own there.
        environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                           HOME=str(self.path))
        dosbox = shutil.which("dosbox")
        if dosbox is None:
            raise CaseFailure(
                "DOSBox is not installed: the DOS tests need the Debian package dosbox "
                "(scripts/install-deps installs it)")
        try:
            subprocess.run([dosbox, "-conf", str(config_file), "-exit"], cwd=self.path,
                           env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=DOSBOX_TIMEOUT, check=False)
        except subprocess.TimeoutExpired as expired:
            raise CaseFailure(f"DOSBox did not finish within {DOSBOX_TIMEOUT} s "
                              "(a program waiting for more keys than the case gives?)") from expired
        if not (self.path / "DONE.TXT").is_file():
            raise CaseFailure("DOSBox did not run the case to its end: no working DOSBox here?")


def check(condition, message):
    if not condition:
        raise CaseFailure(message)


# Cases ---------------------------------------------------------------------

def run_installer(folder, arguments, keys):
    """Runs INSTALL.COM with the keys on its standard input. Gives its return
    code, the events up to its end and the screen it left, which the key read
    of READKEY.COM afterwards records."""
    for program in ("INSTALL.COM", "SCRCAP.COM", "READKEY.COM"):
        folder.add_program(program)
    folder.write("KEYS.TXT", keys)
    commands = [b"INSTALL.COM" + arguments + b" < KEYS.TXT"]
    commands += errorlevel_lines("RC.TXT") + ["READKEY.COM < KEYS.TXT"]
    folder.run(commands, capture_screens=True)
    events = parse_capture(folder.read("SCREENS.BIN"))
    check(events and events[-1][0] == "screen", "no screen recorded after the program")
    return folder.return_code("RC.TXT"), events[:-1], events[-1][1]


def screens_of(events):
    return [rows for kind, rows in events if kind == "screen"]


def bells_before_each_screen(events):
    counts, bells = [], 0
    for kind, _ in events:
        if kind == "bell":
            bells += 1
        else:
            counts.append(bells)
            bells = 0
    return counts


def case_marker(folder, arguments):
    # Keys are there should the program wrongly go on; none may be read.
    code, events, final = run_installer(folder, arguments, b"  N")
    check(code == 0, f"return code {code}, not 0")
    check(events == [], f"the marker run read {len(screens_of(events))} keys")
    check(all(row.strip() == "" for row in final), "the screen was not left cleared")


def case_not_marker(folder, arguments):
    code, events, _ = run_installer(folder, arguments, b"  N")
    check(code == 0, f"return code {code}, not 0")
    check(len(screens_of(events)) == 3, "the dialogue did not run its three key reads")


def case_answer(folder, keys):
    code, events, _ = run_installer(folder, b"", keys)
    check(code == 0, f"return code {code}, not 0")
    screens = screens_of(events)
    check(len(screens) == 3, f"{len(screens)} key reads, not 3 (two pauses and the prompt)")
    check(bells_before_each_screen(events) == [0, 0, 0], "a bell rang")
    check(any("WELCOME" in row for row in screens[0]), "first pause not on the welcome screen")
    check(any("must be installed" in row for row in screens[1]),
          "second pause not on the contents screen")
    check(any("Y/N" in row for row in screens[2]), "the prompt is not on the screen")


def case_beep_keys(folder):
    wrong = [ENTER, ESCAPE, b" ", b"5", F1, b"a"]
    code, events, _ = run_installer(folder, b"", b"  " + b"".join(wrong) + b"N")
    check(code == 0, f"return code {code}, not 0")
    screens = screens_of(events)
    # F1 takes two reads at the prompt, every other key one; N the last.
    check(len(screens) == 2 + len(wrong) + 1 + 1, f"{len(screens)} key reads")
    bells = bells_before_each_screen(events)
    expected = [0, 0, 0] + [1, 1, 1, 1, 0, 1, 1]
    check(bells == expected, f"bells before each key read {bells}, not {expected}")
    for screen in screens[3:]:
        check(screen == screens[2], "the prompt screen changed after a wrong key")


def case_extended_key_at_first_pause(folder):
    # F1 ends the first pause with its 00h; its scan code ends the second.
    code, events, _ = run_installer(folder, b"", F1 + b"N")
    check(code == 0, f"return code {code}, not 0")
    screens = screens_of(events)
    check(len(screens) == 3, f"{len(screens)} key reads, not 3")
    check(any("must be installed" in row for row in screens[1]), "the second pause did not come")


def case_extended_key_at_second_pause(folder):
    # The second byte, 6Eh, reaches the prompt as an "n": no bell, the end.
    code, events, _ = run_installer(folder, b"", b" \x00\x6e" + ENTER + b"N")
    check(code == 0, f"return code {code}, not 0")
    check(len(screens_of(events)) == 3, "the prompt did not take the pending byte as n")
    check(not any(kind == "bell" for kind, _ in events), "a bell rang")


def case_installation(folder):
    # The archive and the setup program are both TAILDUMP.COM, which records
    # the tail and first FCB it was started with (DOS loads a COM image
    # whatever the extension says).
    for name in ("GO-QRX.EXE", "README.QRX"):
        folder.write(name, b"old")
    folder.add_program("TAILDUMP.COM")
    tail_dump = folder.read("TAILDUMP.COM")
    folder.write("VORTALIN.095", tail_dump)
    folder.write("QRXSETUP.EXE", tail_dump)
    code, events, _ = run_installer(folder, b"", b"  Y")
    check(code == 0, f"return code {code}, not 0")
    check(len(screens_of(events)) == 3, "the installation read keys")
    names = {file.name for file in folder.path.iterdir()}
    check(not {"GO-QRX.EXE", "README.QRX", "VORTALIN.095"} & names,
          "an old file or the shipped archive name is still there")
    check(folder.read("VORTALIN.EXE") == tail_dump, "the archive was not renamed")
    archive_run = b"\x0d qrxsetup.exe\r" + b"\x00QRXSETUPEXE"
    setup_run = b"\x02 \xff\r" + b"\x00\xff       " + b"   "
    runs = folder.read("TAILS.BIN")
    check(runs == archive_run + setup_run, f"the programs were started with {runs!r}")


def screens_log(screens):
    """Screens in the format of the Linux build's --screens log."""
    return "".join("".join(row + "\n" for row in rows) + LINUX_SEPARATOR + "\n"
                   for rows in screens)


def parse_screens_log(text):
    lines = text.split("\n")
    block = SCREEN_ROWS + 1
    check(lines[-1] == "" and (len(lines) - 1) % block == 0,
          "the Linux screens log is not a sequence of 25 lines and a separator")
    screens = []
    for start in range(0, len(lines) - 1, block):
        check(lines[start + SCREEN_ROWS] == LINUX_SEPARATOR, "a separator line is missing")
        screens.append(lines[start:start + SCREEN_ROWS])
    return screens


def prompt_box(rows):
    """The prompt box, from its top border down, and whether all below it is
    blank. The listing above it comes from each system's own interpreter."""
    tops = [index for index, row in enumerate(rows) if row.startswith("╔")]
    check(tops, "no box on the prompt screen")
    top = tops[-1]
    box = rows[top:top + 11]
    return box, all(row.strip() == "" for row in rows[top + 11:])


def case_screens_match_linux(folder, linux_installer):
    check(linux_installer, "quorlix-install was not built: nothing to compare with")
    keys = b"  " + ENTER + F1 + b"x" + b"N"
    code, events, final = run_installer(folder, b"", keys)
    check(code == 0, f"return code {code} on DOS, not 0")
    dos_screens = screens_of(events) + [final]
    folder.write("SCREENS.LOG", screens_log(dos_screens).encode())

    linux_folder = folder.path / "linux"
    linux_folder.mkdir()
    linux_log = folder.path / "linux.log"
    with open(folder.path / "KEYS.TXT", "rb") as key_file:
        linux = subprocess.run([linux_installer, "--drive", f"C={linux_folder}", "--screens",
                                str(linux_log)], stdin=key_file, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=DOSBOX_TIMEOUT, check=False)
    check(linux.returncode == 0, f"quorlix-install ended with {linux.returncode}")
    linux_screens = parse_screens_log(linux_log.read_text(encoding="utf-8"))

    check(len(dos_screens) == len(linux_screens),
          f"{len(dos_screens)} key reads on DOS, {len(linux_screens)} on Linux")
    for index in (0, 1):
        if dos_screens[index] != linux_screens[index]:
            difference = difflib.unified_diff(linux_screens[index], dos_screens[index],
                                              "Linux", "DOS", lineterm="")
            raise CaseFailure(f"screen {index + 1} differs:\n" + "\n".join(difference))
    for index in range(2, len(dos_screens)):
        dos_box, linux_box = prompt_box(dos_screens[index]), prompt_box(linux_screens[index])
        if dos_box != linux_box:
            difference = difflib.unified_diff(linux_box[0], dos_box[0], "Linux", "DOS",
                                              lineterm="")
            raise CaseFailure(f"prompt box of screen {index + 1} differs:\n" +
                              "\n".join(difference))


ARGUMENT_CASES = {
    # tail: the arguments that must come out; the rest of the table is empty
    "empty": (b"", []),
    "separators_only": (b" ,;\t, ;", []),
    "commas_and_semicolon": (b" x,,y;z", ["x", "y", "z"]),
    "tab": (b" a\tb", ["a", "b"]),
    "empty_quotes": (b' "" x', ["", "x"]),
    "quote_then_text": (b' "abc"def', ["abc", "def"]),
    "quoted_separators": (b" \"a 'b,c;d\" 'e\"f'", ["a 'b,c;d", 'e"f']),
    "quote_inside_word": (b' ab"c d', ['ab"c', "d"]),
    "open_quote": (b' x "open a, b', ["x", "open a, b"]),
    "marker_in_quotes": (b' "\xff" \'\xff\'', ["<FF>", "<FF>"]),
    "more_than_twenty": (b"".join(b" %d" % n for n in range(1, 26)),
                         [str(n) for n in range(1, 21)]),
}


def run_arguments(folder, tail, setup=()):
    folder.add_program("ARGS.COM")
    folder.run(list(setup) + [b"ARGS.COM" + tail])
    lines = folder.read("OUT.TXT").decode("latin-1").split("\r\n")
    check(len(lines) >= 22, f"ARGS.COM wrote {len(lines)} lines")
    return lines[:20], lines[20], lines[21]


def case_arguments(folder, name):
    tail, expected = ARGUMENT_CASES[name]
    table, _, transfer = run_arguments(folder, tail)
    wanted = [f"[{argument}]" for argument in expected] + ["[]"] * (20 - len(expected))
    check(table == wanted, f"argument_table {table}, not {wanted}")
    check(transfer == "transfer_area=ours", "the transfer area was not moved")


def case_path(folder, setup, expected):
    _, path, _ = run_arguments(folder, b"", setup)
    check(path == f"path=[{expected}]", f"{path}, not path=[{expected}]")


def case_services(folder):
    folder.add_program("SERVICES.COM")
    folder.write("A.TXT", b"a")
    folder.write("B.TXT", b"b")
    folder.run([b"SERVICES.COM > OUT.LOG"])
    lines = folder.read("OUT.LOG").decode("latin-1").split("\r\n")
    expected = [
        "psp_is_ds=0001", "dta_is_ours=0001", "found A.TXT", "found B.TXT",
        "find_missing=0000", "rename=0001", "rename_missing=0000", "delete=0001",
        "delete_missing=0000", "found C.TXT", "exec_before_resize=0000", "resize=0001",
        "exec_missing=0000", "exec=0001", "saved_ss_is_ds=0001", "local_survives=1234",
        "child_return_code=0007", "video_mode=0003", "teletype_cell=0051",
    ]
    got = [line for line in lines if not line.startswith("stack_paragraphs=")]
    got = [line for line in got if line]
    # Directory order is the host's; the two first matches may come either way.
    if got[2:4] == ["found B.TXT", "found A.TXT"]:
        got[2:4] = got[3:1:-1]
    check(got == expected, "services:\n  " + "\n  ".join(got))


def case_exe_file_services(folder):
    # A small-model EXE of ours: its segments, its own path and tail, and the
    # file services of the package's programs; the key comes from the file.
    folder.add_program("FILES.EXE")
    folder.write("KEYS.TXT", b"y")
    folder.run([b"FILES.EXE one \xff < KEYS.TXT > OUT.TXT"] + errorlevel_lines("RC.TXT"))
    check(folder.return_code("RC.TXT") == 3, "FILES.EXE did not end with its return code 3")
    got = folder.read("OUT.TXT").decode("latin-1").split("\r\n")
    expected = [
        "cs_is_ds=1", "ss_is_ds=1", "es_is_ds=1", "psp_at_ds=1", "path=1",
        "path_text=[C:\\FILES.EXE]", "tail=[ one \xff]", "create=1", "write=1", "seek=1",
        "position=3", "set_time=1", "close=1", "open=1", "seek_end=1", "position=6", "read=1",
        "data=[6789]", "open_missing=0", "mkdir=1", "mkdir_again=0", "attributes=1",
        "is_directory=16", "attributes_missing=0", "create_kept=1", "full_path=1",
        "full_path_text=[C:\\F.BIN]", "rename=1", "rename_onto=0", "delete=1", "nul_opens=1",
        "nul_is_device=1", "input_is_file=1", "break_on=1", "break_off=0", "delete_missing=0",
        "answer?answer=121", "input_ended=1", "",
    ]
    check(got == expected, "FILES.EXE:\n  " + "\n  ".join(got))
    names = {file.name for file in folder.path.iterdir()}
    check("SUB" in names and "K.BIN" in names and "F.BIN" not in names,
          f"the folder holds {sorted(names)}")


CASES = {
    "services": case_services,
    "exe_file_services": case_exe_file_services,
    "marker": lambda f: case_marker(f, b" \xff"),
    "marker_double_quoted": lambda f: case_marker(f, b' "\xff"'),
    "marker_single_quoted": lambda f: case_marker(f, b" '\xff'"),
    "marker_with_more_bytes": lambda f: case_not_marker(f, b" \xffA"),
    "marker_as_second_argument": lambda f: case_not_marker(f, b" x \xff"),
    "answer_upper_n": lambda f: case_answer(f, b"  N"),
    "answer_lower_n": lambda f: case_answer(f, b"  n"),
    "beep_keys": case_beep_keys,
    "installation": case_installation,
    "extended_key_at_first_pause": case_extended_key_at_first_pause,
    "extended_key_at_second_pause": case_extended_key_at_second_pause,
    "path_from_dosbox": lambda f: case_path(f, [], "Z:\\"),
    "path_set": lambda f: case_path(f, [b"set PATH=C:\\BIN;Z:\\"], "C:\\BIN;Z:\\"),
    "path_absent": lambda f: case_path(f, [b"set PATH="], ""),
}
CASES.update({f"arguments_{name}": (lambda f, n=name: case_arguments(f, n))
              for name in ARGUMENT_CASES})


LINUX_CASES = {"screens_match_linux": case_screens_match_linux}


# The installer's runtime on DOS: file commands and command runner --------
# Their cases live in runtime_cases.py, which takes this module as its harness.
import runtime_cases  # noqa: E402

CASES.update(runtime_cases.cases(sys.modules[__name__]))


def run_case(name, folder, run, keep):
    """Runs one case on `folder`, then removes the folder unless `keep`;
    prints PASS or FAIL and gives the exit status."""
    try:
        run(folder)
    except CaseFailure as failure:
        print(f"FAIL {name}: {failure}", file=sys.stderr)
        return 1
    finally:
        if keep:
            print(f"case folder: {folder.path}", file=sys.stderr)
        else:
            folder.close()
    print(f"PASS {name}")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--case")
    parser.add_argument("--programs", help="folder with the DOS test programs")
    parser.add_argument("--install-com", help="INSTALL.COM")
    parser.add_argument("--linux-installer", default="")
    parser.add_argument("--keep", action="store_true", help="keep the case's folder")
    options = parser.parse_args()
    if options.list:
        print(";".join(list(CASES) + list(LINUX_CASES)))
        return 0
    if options.case in LINUX_CASES:
        run = lambda folder: LINUX_CASES[options.case](folder, options.linux_installer)
    elif options.case in CASES:
        run = CASES[options.case]
    else:
        parser.error(f"unknown case {options.case}")
    return run_case(options.case, DosFolder(options.programs, options.install_com), run,
                    options.keep)


if __name__ == "__main__":
    sys.exit(main())
