#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The command interpreter against DOSBox's: each case is a batch file (with
files beside it) in a folder WORK, carried out once in DOSBox and once by
quorlix-command on a copy of the same folder. The screens the batch file
leaves, and the files of WORK afterwards, must be the same.

    command_cases.py --list
    command_cases.py --case NAME --programs DIR --command QUORLIX_COMMAND [--keep]

Only what DOSBox's shell does as DOS does is compared here; messages that
DOSBox words in its own way are the unit tests' (command/tests).
"""

import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import dosbox_harness as dosbox
from dosbox_harness import CaseFailure, check

# Small COM programs, as bytes: EXIT3 ends with return code 3; CAT copies
# its standard input to its standard output, a byte at a time.
EXIT3 = bytes.fromhex("B8034CCD21")
CAT = bytes.fromhex("B43F31DBB90100BA2401CD2109C0740FB440BB0100B90100BA2401CD21EBE1B8004CCD2100")

CASES = {
    "echo_and_parameters": {
        "RUN.BAT": "@echo off\r\necho one %1 two %2 three %3.\r\necho.\r\necho 50%% off\r\n"
                   "shift\r\necho shifted %0 %1\r\nrem echo never\r\n",
        "args": "alpha beta",
    },
    "variables_and_if": {
        "RUN.BAT": "@echo off\r\nset COLOUR=blue\r\necho colour %COLOUR%, none [%NOSUCH%]\r\n"
                   "if %COLOUR%==blue echo it is blue\r\nif not %COLOUR%==red echo not red\r\n"
                   "if \"%1\"==\"\" echo no first parameter\r\nif exist RUN.BAT echo run is there\r\n"
                   "if not exist NO.TXT echo no.txt is not\r\nset COLOUR=\r\necho gone [%COLOUR%]\r\n",
    },
    "errorlevel": {
        "RUN.BAT": "@echo off\r\nexit3\r\nif errorlevel 4 echo four\r\nif errorlevel 3 echo three\r\n"
                   "if errorlevel 2 echo two\r\nif not errorlevel 4 echo not four\r\n"
                   "echo internal commands keep it\r\nif errorlevel 3 echo still three\r\n",
        "EXIT3.COM": EXIT3,
    },
    "goto_and_labels": {
        "RUN.BAT": "@echo off\r\ngoto second\r\n:first\r\necho first\r\ngoto end\r\n:second\r\n"
                   "echo second\r\ngoto first\r\necho never\r\n:end\r\necho end\r\n",
    },
    "call_and_chain": {
        "RUN.BAT": "@echo off\r\necho before\r\ncall SUB.BAT x y\r\necho after call\r\nSUB.BAT z\r\n"
                   "echo never\r\n",
        "SUB.BAT": "echo in sub %1 %2\r\n",
    },
    "redirection": {
        "RUN.BAT": "@echo off\r\necho first> OUT.TXT\r\necho second>> OUT.TXT\r\ntype OUT.TXT\r\n"
                   "type OUT.TXT > COPY.TXT\r\ncat < COPY.TXT\r\necho to nothing > NUL\r\n",
        "CAT.COM": CAT,
    },
    "pipes": {
        "RUN.BAT": "@echo off\r\necho through a pipe | cat\r\ntype IN.TXT | cat | cat\r\n",
        "IN.TXT": "piped text\r\n",
        "CAT.COM": CAT,
    },
    "directories": {
        "RUN.BAT": "@echo off\r\nmd SUB\r\ncd SUB\r\nmd DEEP\r\ncd DEEP\r\necho x > X.TXT\r\n"
                   "cd ..\r\ncd..\r\ncd SUB\\DEEP\r\ndel X.TXT\r\ncd\\\r\ncd WORK\r\nrd SUB\\DEEP\r\n",
    },
    "copy": {
        # DOSBox words COPY's count in its own way: only the files compare.
        "RUN.BAT": "@echo off\r\nmd DEST\r\ncopy A.TXT DEST > NUL\r\ncopy A.TXT B.TXT > NUL\r\n"
                   "copy /b A.TXT+B.TXT C.TXT > NUL\r\ncopy DEST\\A.TXT DEST\\D.TXT > NUL\r\n"
                   "type C.TXT\r\n",
        "A.TXT": "alpha\r\n",
    },
    "echo_on_shows_the_prompt": {
        "RUN.BAT": "@echo off\r\necho on\r\necho shown\r\n\r\n"
                   "rem a remark\r\n:label\r\n@echo off\r\necho quiet\r\n",
    },
    "exist_and_directories": {
        "RUN.BAT": "@echo off\r\nif exist SUB\\NUL echo sub is a directory\r\n"
                   "if not exist NOSUB\\NUL echo nosub is not\r\nif exist SUB\\*.TXT echo a text file\r\n"
                   "cd SUB\r\ncd\r\ncd ..\r\ncd\r\n",
        "SUB/IN.TXT": "x",
    },
    "parameters_past_the_end": {
        "RUN.BAT": "@echo off\r\necho [%1] [%2] [%9]\r\nshift\r\nshift\r\necho [%0] [%1]\r\n",
        "args": "one",
    },
    "type_stops_at_ctrl_z": {
        "RUN.BAT": "@echo off\r\ntype A.TXT\r\necho after\r\n",
        "A.TXT": b"shown\r\n\x1anot shown\r\n",
    },
    "a_package_installs_itself": {
        # An INSTALL.BAT as packages have them: folders, copies, a program
        # run and its ERRORLEVEL looked at, another one's output kept.
        "RUN.BAT": "@echo off\r\nif \"%1\"==\"\" goto usage\r\necho Installing to %1 ...\r\n"
                   "if not exist %1\\NUL md %1\r\nmd %1\\DATA\r\ncopy PKG\\*.DAT %1\\DATA > NUL\r\n"
                   "copy PKG\\README.TXT %1 > NUL\r\nexit3\r\nif errorlevel 4 goto failed\r\n"
                   "if not errorlevel 3 goto failed\r\ncat < %1\\README.TXT > %1\\LOG.TXT\r\n"
                   "type %1\\LOG.TXT\r\necho Done.\r\ngoto end\r\n:usage\r\necho Usage: RUN dir\r\n"
                   "goto end\r\n:failed\r\necho Failed.\r\n:end\r\n",
        "PKG/README.TXT": "Thanks for installing.\r\n",
        "PKG/ONE.DAT": b"\x01\x02\x1a\x03",
        "PKG/TWO.DAT": b"two",
        "EXIT3.COM": EXIT3,
        "CAT.COM": CAT,
        "args": "APP",
    },
    "no_final_line_end": {
        "RUN.BAT": "@echo off\r\necho first\r\necho last without a line end",
    },
}

def write_case(folder, case):
    # Both run the same batch file from the root: the case's own, in WORK,
    # on a cleared screen.
    args = case.get("args", "")
    (folder / "GO.BAT").write_bytes(
        f"@echo off\r\ncd WORK\r\ncls\r\ncall RUN.BAT {args}\r\ncd \\\r\n".encode("latin-1"))
    work = folder / "WORK"
    work.mkdir()
    for name, content in case.items():
        if name == "args":
            continue
        data = content.encode("latin-1") if isinstance(content, str) else content
        (work / name).parent.mkdir(parents=True, exist_ok=True)
        (work / name).write_bytes(data)


def files_of(folder):
    """Every file below `folder`, by its path in upper case, with its bytes."""
    return {str(path.relative_to(folder)).upper(): path.read_bytes()
            for path in sorted(folder.rglob("*")) if path.is_file()}


def rows_of(screen):
    """A screen's rows, trailing blanks cut, without the empty rows at its end."""
    rows = [row.rstrip() for row in screen]
    while rows and not rows[-1]:
        rows.pop()
    return rows


def dosbox_screen(folder):
    for program in ("SCRCAP.COM", "READKEY.COM"):
        folder.add_program(program)
    folder.write("KEYS.TXT", b"x")
    folder.run(["call GO.BAT", "READKEY.COM < KEYS.TXT"], capture_screens=True)
    events = dosbox.parse_capture(folder.read("SCREENS.BIN"))
    screens = dosbox.screens_of(events)
    check(screens, "DOSBox recorded no screen")
    return rows_of(screens[-1])


def pc_screen(command, folder):
    screens = Path(tempfile.mkdtemp(prefix="quorlix-screens-")) / "screens.txt"
    result = subprocess.run([command, "--drive", f"C={folder}", "--screens", str(screens),
                             "/C", "GO.BAT"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=60, check=False)
    check(not result.stderr, f"quorlix-command wrote: {result.stderr.decode('latin-1')}")
    logged = dosbox.parse_screens_log(screens.read_text(encoding="utf-8"))
    check(logged, "quorlix-command wrote no screen")
    shutil.rmtree(screens.parent)
    return rows_of(logged[-1])


def run(name, programs, command, keep):
    case = CASES[name]
    folder = dosbox.DosFolder(programs, programs)
    pc_folder = Path(tempfile.mkdtemp(prefix="quorlix-pc-"))
    try:
        write_case(folder.path, case)
        write_case(pc_folder, case)
        wanted = dosbox_screen(folder)
        got = pc_screen(command, pc_folder)
        check(got == wanted, "the screens differ:\n DOSBox:\n  " + "\n  ".join(wanted) +
              "\n PC:\n  " + "\n  ".join(got))
        wanted_files = files_of(folder.path / "WORK")
        got_files = files_of(pc_folder / "WORK")
        check(got_files == wanted_files,
              f"the files differ: DOSBox {sorted(wanted_files)}, PC {sorted(got_files)}" +
              "".join(f"\n {n}: DOSBox {wanted_files.get(n)!r}, PC {got_files.get(n)!r}"
                      for n in sorted(set(wanted_files) | set(got_files))
                      if wanted_files.get(n) != got_files.get(n)))
    except CaseFailure as failure:
        print(f"FAIL {name}: {failure}", file=sys.stderr)
        return 1
    finally:
        if keep:
            print(f"case folders: {folder.path} {pc_folder}", file=sys.stderr)
        else:
            folder.close()
            shutil.rmtree(pc_folder, ignore_errors=True)
    print(f"PASS {name}")
    return 0


def main():
    import argparse
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--case")
    parser.add_argument("--programs")
    parser.add_argument("--command")
    parser.add_argument("--keep", action="store_true")
    options = parser.parse_args()
    if options.list:
        print(";".join(CASES))
        return 0
    if options.case not in CASES:
        parser.error(f"unknown case {options.case}")
    return run(options.case, Path(options.programs), options.command, options.keep)


if __name__ == "__main__":
    sys.exit(main())
