# SPDX-License-Identifier: GPL-2.0-or-later
"""The harness of the DOSBox test scripts (tests/dos, tests/e2e): a case
folder that DOSBox mounts as C: and runs a batch file in, headless; the screen
captures of SCRCAP.COM; return codes through "if errorlevel" lines; FAT images
made with mtools; and the command line that every case script has:

    SCRIPT --list
    SCRIPT --case NAME [--keep] [the script's own options]

The scripts find this module through PYTHONPATH, which their tests set.
"""

import argparse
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

# The separator line of the Linux programs' --screens log.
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


# INSTALL.COM's screens -----------------------------------------------------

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


# Images and the command line -----------------------------------------------

def mtools(*arguments):
    """Runs an mtools command (Debian package mtools) on an image and gives
    its output as text."""
    environment = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLSRC="/dev/null")
    try:
        result = subprocess.run(list(arguments), env=environment, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, check=False)
    except FileNotFoundError as missing:
        raise CaseFailure(f"{arguments[0]} is missing: the case needs the Debian package "
                          "mtools (scripts/install-deps installs it)") from missing
    check(result.returncode == 0, f"{' '.join(arguments)}: {result.stdout.decode('latin-1')}")
    return result.stdout.decode("latin-1")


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


def folder_cases(cases):
    """`cases` of the folder alone, as case_main takes them."""
    return {name: (lambda folder, options, run=run: run(folder)) for name, run in cases.items()}


def case_main(description, cases, make_folder, arguments=()):
    """The command line of a case script. `cases` maps each case's name to a
    function of its folder and the parsed options; `arguments` are the
    script's own options as (flag, help, default) triples; `make_folder`
    gives a case's folder from the options. Gives the exit status."""
    parser = argparse.ArgumentParser(description=description,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--list", action="store_true", help="print the case names")
    parser.add_argument("--case")
    parser.add_argument("--keep", action="store_true", help="keep the case's folder")
    for flag, text, default in arguments:
        parser.add_argument(flag, help=text, default=default)
    options = parser.parse_args()
    if options.list:
        print(";".join(cases))
        return 0
    if options.case not in cases:
        parser.error(f"unknown case {options.case}")
    try:
        folder = make_folder(options)
    except (CaseFailure, OSError) as failure:
        print(f"FAIL {options.case}: {failure}", file=sys.stderr)
        return 1
    return run_case(options.case, folder, lambda f: cases[options.case](f, options), options.keep)
