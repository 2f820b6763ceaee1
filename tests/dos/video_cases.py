#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Draws on the screen through each way a DOS program has (the BIOS teletype,
repeated cells, window scrolls, pages, straight into video memory, DOS's
output, strings, the 40-column, monochrome, 50- and 28-row modes, the cursor
shape and blink) with VIDPROBE.COM, in DOSBox and on the emulated PC, and
compares what each left: video memory cell by cell (character and
attribute), the BIOS data of the video state, and what the BIOS answered.

    PYTHONPATH=tests/support video_cases.py --list
    PYTHONPATH=tests/support video_cases.py --case NAME --programs DIR --pc-command FILE
"""

import subprocess
import sys

from dosbox_harness import DOSBOX_TIMEOUT, CaseFailure, DosFolder, case_main, check

RESULTS = 64
BIOS_DATA = 66
VIDEO = 16384
# The video state in the BIOS data, as offsets from 0040:0049 (and their
# names): mode, columns, page size and offset, the eight pages' cursors,
# the cursor shape, the active page, rows less one, the character height.
BIOS_FIELDS = [("mode", 0x49, 1), ("columns", 0x4A, 2), ("page size", 0x4C, 2),
               ("page offset", 0x4E, 2), ("cursors", 0x50, 16), ("cursor shape", 0x60, 2),
               ("active page", 0x62, 1), ("rows less one", 0x84, 1), ("character height", 0x85, 2)]

# Case name: the letter VIDPROBE.COM takes, how many result words to compare
# (the case's own, then 0Fh's AX and BX and 03h's CX and DX), and the
# columns of the screen the case leaves.
CASES = {
    "teletype": ("a", 4, 80), "repeat": ("b", 4, 80), "scroll": ("c", 4, 80),
    "pages": ("d", 6, 80), "direct": ("e", 4, 80), "dos_output": ("f", 4, 80),
    "write_string": ("g", 4, 80), "forty_columns": ("h", 4, 40), "monochrome": ("i", 4, 80),
    "fifty_rows": ("j", 6, 80), "twenty_eight_rows": ("k", 4, 80), "state": ("l", 8, 80),
}


def run_dosbox(folder, letter):
    folder.add_program("VIDPROBE.COM")
    folder.run([f"VIDPROBE.COM {letter}"])
    return folder.read("VIDEO.BIN")


def run_pc(folder, letter, command):
    pc = folder.path / "pc"
    pc.mkdir()
    (pc / "VIDPROBE.COM").write_bytes((folder.path / "VIDPROBE.COM").read_bytes())
    result = subprocess.run([command, "--drive", f"C={pc}", "--display", "stream", "/C",
                             f"VIDPROBE.COM {letter}"], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=DOSBOX_TIMEOUT, check=False)
    check(result.returncode == 0, f"quorlix-command ended with {result.returncode}: "
          f"{result.stdout.decode('utf-8', 'replace')}")
    check((pc / "VIDEO.BIN").is_file(), "the emulated PC's run wrote no VIDEO.BIN")
    return (pc / "VIDEO.BIN").read_bytes()


def differences(dosbox, ours, words, columns):
    check(len(dosbox) == len(ours) == RESULTS + BIOS_DATA + VIDEO,
          f"VIDEO.BIN is {len(dosbox)} bytes from DOSBox, {len(ours)} from the PC")
    found = []
    for index in range(words):
        at = 2 * index
        theirs = int.from_bytes(dosbox[at:at + 2], "little")
        mine = int.from_bytes(ours[at:at + 2], "little")
        if theirs != mine:
            found.append(f"result word {index}: DOSBox {theirs:04X}h, ours {mine:04X}h")
    for name, offset, size in BIOS_FIELDS:
        at = RESULTS + offset - 0x49
        if dosbox[at:at + size] != ours[at:at + size]:
            found.append(f"BIOS data {name}: DOSBox {dosbox[at:at + size].hex()}, "
                         f"ours {ours[at:at + size].hex()}")
    video = RESULTS + BIOS_DATA
    cells = [(i, dosbox[video + 2 * i:video + 2 * i + 2], ours[video + 2 * i:video + 2 * i + 2])
             for i in range(VIDEO // 2)]
    wrong = [(i, theirs, mine) for i, theirs, mine in cells if theirs != mine]
    for i, theirs, mine in wrong[:12]:
        found.append(f"cell {i} (row {i // columns}, column {i % columns}): DOSBox "
                     f"{theirs[0]:02X}h/{theirs[1]:02X}h, ours {mine[0]:02X}h/{mine[1]:02X}h")
    if len(wrong) > 12:
        found.append(f"... {len(wrong)} cells differ in all")
    return found


def run(name, folder, options):
    check(options.pc_command, "quorlix-command was not given: nothing to compare with")
    letter, words, columns = CASES[name]
    dosbox = run_dosbox(folder, letter)
    ours = run_pc(folder, letter, options.pc_command)
    found = [line for line in differences(dosbox, ours, words, columns)]
    if found:
        raise CaseFailure("the emulated PC's screen differs from DOSBox's:\n  " +
                          "\n  ".join(found))


def make_folder(options):
    return DosFolder(options.programs, "")


def main():
    cases = {name: (lambda folder, options, n=name: run(n, folder, options)) for name in CASES}
    return case_main(__doc__, cases, make_folder,
                     [("--programs", "folder with the DOS test programs", None),
                      ("--pc-command", "quorlix-command", "")])


if __name__ == "__main__":
    sys.exit(main())
