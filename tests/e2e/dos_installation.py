#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""INSTALL.COM's installation in DOSBox, with DOS stand-ins of our own for the
package's archive (ARCHIVE.COM, shipped as VORTALIN.095) and its setup program
(SETUP.COM, which the archive stand-in "extracts" from SETUP.BIN to
QRXSETUP.EXE). Both append what they found in their prefix to LOG.TXT. DOS
loads a COM image whatever its file's extension says.

    PYTHONPATH=tests/support dos_installation.py --list
    PYTHONPATH=tests/support dos_installation.py --case NAME --dos-programs DIR --standins DIR --install-com FILE
"""

import sys
from pathlib import Path

import dosbox_harness as dosbox
from dosbox_harness import CaseFailure, check

ARCHIVE_RUN = "archive tail=[ qrxsetup.exe] fcb1=[QRXSETUPEXE] fcb2=[           ]"
SETUP_RUN = "setup tail=[ <FF>] fcb1=[<FF>          ] fcb2=[           ]"
KEYS = b"  Y"


class Standins:
    def __init__(self, folder):
        self.archive = folder / "ARCHIVE.COM"
        self.setup = folder / "SETUP.COM"
        for program in (self.archive, self.setup):
            if not program.is_file():
                raise CaseFailure(f"{program} is missing: build the DOS stand-ins first")


def names(folder):
    return {file.name.upper() for file in folder.path.iterdir()}


def host_file(folder, name):
    """The file of `name` in the folder, whatever case DOSBox gave it."""
    for file in folder.path.iterdir():
        if file.name.upper() == name:
            return file
    raise CaseFailure(f"{name} is not in the folder")


def log_lines(folder):
    if "LOG.TXT" not in names(folder):
        return []
    return host_file(folder, "LOG.TXT").read_bytes().decode("latin-1").split("\r\n")[:-1]


def install(folder, runs=1):
    """Runs INSTALL.COM `runs` times in one DOSBox session, answering Y."""
    if runs == 1:
        code, events, _ = dosbox.run_installer(folder, b"", KEYS)
        check(len(dosbox.screens_of(events)) == 3, "the installation did not read three keys")
        return code, dosbox.screens_of(events)
    for program in ("INSTALL.COM", "SCRCAP.COM"):
        folder.add_program(program)
    folder.write("KEYS.TXT", KEYS)
    commands = []
    for run in range(runs):
        commands += [b"INSTALL.COM < KEYS.TXT"] + dosbox.errorlevel_lines(f"RC{run}.TXT")
    folder.run(commands, capture_screens=True)
    codes = [folder.return_code(f"RC{run}.TXT") for run in range(runs)]
    check(codes == [0] * runs, f"return codes {codes}")
    return 0, dosbox.screens_of(dosbox.parse_capture(folder.read("SCREENS.BIN")))


def shipped_folder(folder, standins):
    folder.write("GO-QRX.EXE", b"old")
    folder.write("README.QRX", b"old")
    folder.write("KEEP.TXT", b"unrelated")
    folder.write("VORTALIN.095", standins.archive.read_bytes())
    folder.write("SETUP.BIN", standins.setup.read_bytes())


def check_first_run(folder, standins):
    present = names(folder)
    check(not {"GO-QRX.EXE", "README.QRX"} & present, "a leftover was not deleted")
    check("VORTALIN.095" not in present, "vortalin.095 is still there")
    check(host_file(folder, "VORTALIN.EXE").read_bytes() == standins.archive.read_bytes(),
          "vortalin.095 was not renamed to vortalin.exe")
    check(host_file(folder, "QRXSETUP.EXE").read_bytes() == standins.setup.read_bytes(),
          "the archive stand-in did not extract qrxsetup.exe")
    check(host_file(folder, "KEEP.TXT").read_bytes() == b"unrelated", "KEEP.TXT was touched")


def case_installation(folder, standins):
    shipped_folder(folder, standins)
    code, screens = install(folder)
    check(code == 0, f"return code {code}, not 0")
    listing = "\n".join(screens[2])
    for name in ("VORTALIN", "GO-QRX", "README"):
        check(name in listing, f"the listing above the prompt does not show {name}")
    check_first_run(folder, standins)
    lines = log_lines(folder)
    check(lines == [ARCHIVE_RUN, SETUP_RUN], f"the programs recorded {lines}")


def case_second_run(folder, standins):
    shipped_folder(folder, standins)
    install(folder, runs=2)
    check_first_run(folder, standins)
    lines = log_lines(folder)
    check(lines == [ARCHIVE_RUN, SETUP_RUN] * 2, f"the programs recorded {lines}")


def case_nothing_present(folder, standins):
    # The stand-ins lie only along PATH: the steps still try both programs.
    folder.write("KEEP.TXT", b"unrelated")
    (folder.path / "BIN").mkdir()
    (folder.path / "BIN" / "VORTALIN.EXE").write_bytes(standins.archive.read_bytes())
    (folder.path / "BIN" / "QRXSETUP.EXE").write_bytes(standins.setup.read_bytes())
    for program in ("INSTALL.COM", "SCRCAP.COM"):
        folder.add_program(program)
    folder.write("KEYS.TXT", KEYS)
    folder.run([b"set PATH=C:\\BIN;Z:\\", b"INSTALL.COM < KEYS.TXT"] +
               dosbox.errorlevel_lines("RC.TXT"), capture_screens=True)
    code = folder.return_code("RC.TXT")
    check(code == 0, f"return code {code}, not 0")
    present = names(folder)
    check(not {"VORTALIN.EXE", "QRXSETUP.EXE", "VORTALIN.095"} & present,
          "a file was made in the current directory")
    check(host_file(folder, "KEEP.TXT").read_bytes() == b"unrelated", "KEEP.TXT was touched")
    lines = log_lines(folder)
    check(lines == [ARCHIVE_RUN, SETUP_RUN], f"the programs recorded {lines}")


def case_both_archive_names(folder, standins):
    shipped = b"the shipped archive, which must stay as it is"
    folder.write("VORTALIN.095", shipped)
    folder.write("VORTALIN.EXE", standins.archive.read_bytes())
    folder.write("SETUP.BIN", standins.setup.read_bytes())
    code, _ = install(folder)
    check(code == 0, f"return code {code}, not 0")
    check(host_file(folder, "VORTALIN.095").read_bytes() == shipped, "vortalin.095 changed")
    check(host_file(folder, "VORTALIN.EXE").read_bytes() == standins.archive.read_bytes(),
          "vortalin.exe changed")
    lines = log_lines(folder)
    check(lines == [ARCHIVE_RUN, SETUP_RUN], f"the programs recorded {lines}")


CASES = {
    "installation": case_installation,
    "second_run": case_second_run,
    "nothing_present": case_nothing_present,
    "both_archive_names": case_both_archive_names,
}


def main():
    cases = {name: (lambda folder, options, run=run: run(folder, Standins(Path(options.standins))))
             for name, run in CASES.items()}
    return dosbox.case_main(
        __doc__, cases, lambda options: dosbox.DosFolder(options.dos_programs, options.install_com),
        [("--dos-programs", "folder with the DOS build's test programs", None),
         ("--standins", "folder with ARCHIVE.COM and SETUP.COM", None),
         ("--install-com", "INSTALL.COM", None)])


if __name__ == "__main__":
    sys.exit(main())
