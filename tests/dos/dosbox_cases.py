#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Runs INSTALL.COM and our small DOS test programs in DOSBox, headless.

Each case gets its own temporary folder, mounted as C:, with the programs it
needs, a key file, a batch file CASE.BAT that runs the case and writes each
return code into a file through "if errorlevel" lines, and a DOSBox
configuration whose autoexec mounts the folder, calls CASE.BAT and exits.
DOSBox runs under a timeout; the results are read from files in the folder.

    PYTHONPATH=tests/support dosbox_cases.py --list
    PYTHONPATH=tests/support dosbox_cases.py --case NAME --programs DIR --install-com FILE [--linux-installer FILE]
"""

import argparse
import difflib
import subprocess
import sys

import probe_cases
import runtime_cases
import service_cases
from pc_harness import PcFolder
from dosbox_harness import (DOSBOX_TIMEOUT, CaseFailure, DosFolder, bells_before_each_screen,
                            case_main, check, errorlevel_lines, folder_cases, parse_screens_log,
                            prompt_box, run_installer, screens_log, screens_of)

F1 = b"\x00\x3b"
ENTER = b"\r"
ESCAPE = b"\x1b"


# Cases ---------------------------------------------------------------------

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


def children_are(folder, program):
    """Makes the archive and the setup program both PROGRAM, one of the test
    programs (DOS loads a COM image whatever the extension says); gives its
    bytes."""
    folder.add_program(program)
    image = folder.read(program)
    folder.write("VORTALIN.095", image)
    folder.write("QRXSETUP.EXE", image)
    return image


def case_installation(folder):
    # The archive and the setup program are both TAILDUMP.COM, which records
    # the tail and first FCB it was started with.
    for name in ("GO-QRX.EXE", "README.QRX"):
        folder.write(name, b"old")
    tail_dump = children_are(folder, "TAILDUMP.COM")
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


def case_memory_kept(folder):
    # The archive and the setup program are BLOCK.COM, which records the size
    # of its parent's memory block: INSTALL.COM keeps the stack segment less
    # its prefix plus 60h paragraphs (its stack and 512 bytes above it).
    children_are(folder, "BLOCK.COM")
    code, _, _ = run_installer(folder, b"", b"  Y")
    check(code == 0, f"return code {code}, not 0")
    stack_base = None
    for line in (folder.install_com.parent / "INSTALL.COM.map").read_text().splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[1] == "quorlix_stack_base":
            stack_base = int(fields[0], 16)
    check(stack_base is not None, "INSTALL.COM.map names no quorlix_stack_base")
    kept = stack_base // 16 + 0x60
    lines = folder.read("BLOCK.LOG").decode("latin-1").split("\r\n")
    check(lines == [f"parent_block {kept:04X}"] * 2 + [""],
          f"the children saw {lines}, not a block of {kept:04X}h paragraphs twice")
    check(kept <= 700, f"INSTALL.COM keeps {kept} paragraphs, more than 700")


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
        "full_path_text=[C:\\F.BIN]",
        "full_path_directory=1", "full_path_directory_text=[C:\\]",
        "full_path_directory=1", "full_path_directory_text=[C:\\SUB]",
        "full_path_directory=1", "full_path_directory_text=[C:\\]",
        "full_path_directory=1", "full_path_directory_text=[C:\\SUB]",
        "rename=1", "rename_onto=0", "delete=1", "nul_opens=1", "nul_is_device=1",
        "input_is_file=1", "break_on=1", "break_off=0", "delete_missing=0",
        "answer?answer=121", "input_ended=1", "",
    ]
    check(got == expected, "FILES.EXE:\n  " + "\n  ".join(got))
    names = {file.name for file in folder.path.iterdir()}
    check("SUB" in names and "K.BIN" in names and "F.BIN" not in names,
          f"the folder holds {sorted(names)}")


CASES = {
    "memory_kept": case_memory_kept,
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


# The installer's runtime on DOS: file commands and command runner, in
# runtime_cases.py.
CASES.update(runtime_cases.CASES)
# The DOS service probes, in probe_cases.py.
CASES.update(probe_cases.CASES)

# DOS services that programs of others call, through the probes of
# probes/, in service_cases.py.
CASES.update(service_cases.CASES)


# The cases that need what only DOSBox has: its drives and images (mount,
# imgmount) and its own interpreter's messages. The others also run on the
# emulated PC (--pc-command), with the same expectations.
DOSBOX_ONLY = {"filecmd_search_table_folder", "filecmd_search_table_image", "filecmd_delete_folder",
               "filecmd_delete_image", "filecmd_rename_folder", "runner_drive_change",
               "runner_path"}


def main():
    early = argparse.ArgumentParser(add_help=False)
    early.add_argument("--pc-command", default="")
    if early.parse_known_args()[0].pc_command:
        for name in DOSBOX_ONLY:
            del CASES[name]
    else:
        # Calls that DOSBox does not answer at all: on the PC only.
        for name in service_cases.PC_ONLY:
            del CASES[name]
    cases = folder_cases(CASES)
    cases.update({name: (lambda folder, options, run=run: run(folder, options.linux_installer))
                  for name, run in LINUX_CASES.items()})
    return case_main(__doc__, cases, make_folder,
                     [("--programs", "folder with the DOS test programs", None),
                      ("--install-com", "INSTALL.COM", None),
                      ("--linux-installer", "quorlix-install", ""),
                      ("--pc-command", "quorlix-command: run the case on the emulated PC", "")])


def make_folder(options):
    if options.pc_command:
        return PcFolder(options.programs, options.install_com, options.pc_command)
    return DosFolder(options.programs, options.install_com)


if __name__ == "__main__":
    sys.exit(main())
