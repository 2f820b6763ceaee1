#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The DOS demo folder installed by INSTALL.COM in DOSBox, with our own
self-extracting archive (VORTALIN.095) and setup program (QRXSETUP.EXE), each
case on a fresh copy of the folder. The archive's members, as Python's zipfile
reads them, are what QUORLIX\\ must hold byte for byte.

With --pc-command, the cases that need no batch file run on the emulated PC
instead, with the same expectations: quorlix-command runs INSTALL.COM and its
DOS children on its CPU. DOSBox stays the referee.

    PYTHONPATH=tests/support dos_distribution.py --list
    PYTHONPATH=tests/support dos_distribution.py --case NAME --dos-programs DIR --demo-folder DIR
    PYTHONPATH=tests/support dos_distribution.py --pc-command FILE --linux-installer FILE \\
        --case NAME --demo-folder DIR
"""

import argparse
import difflib
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

import dosbox_harness as dosbox
from dosbox_harness import CaseFailure, check, mtools

PACKAGE = ["MAINDATA.QRX", "MANUAL.DOC", "ORDER.DOC", "PLN.EXE", "QRX.EXE", "README.DOC",
           "REFTABLE.RTX"]
SETUP = "QRXSETUP.EXE"
KEYS = b"  Y"
# What the program part may grow to; docs/dos-distribution.md gives its size today.
PROGRAM_PART_LIMIT = 11264


class DemoFolder(dosbox.DosFolder):
    """A DOSBox case folder holding a fresh copy of the DOS demo folder."""

    def __init__(self, programs, demo):
        super().__init__(programs, Path(demo) / "INSTALL.COM")
        self.demo = Path(demo)
        for file in self.demo.iterdir():
            shutil.copyfile(file, self.path / file.name)

    def names(self, folder=""):
        return sorted(file.name.upper() for file in (self.path / folder).iterdir())

    def file(self, relative):
        """The file at `relative` (DOS names), whatever case DOSBox gave it."""
        path = self.path
        for part in relative.split("\\"):
            matches = [entry for entry in path.iterdir() if entry.name.upper() == part]
            check(matches, f"{relative} is not there")
            path = matches[0]
        return path

    def install(self, runs):
        """Runs INSTALL.COM once for each key file of `runs`, in one DOSBox
        session, and records the screen after each run; gives the return
        codes and the screens."""
        for program in ("SCRCAP.COM", "READKEY.COM"):
            self.add_program(program)
        commands = []
        for run, keys in enumerate(runs):
            self.write(f"KEYS{run}.TXT", keys)
            commands += [f"INSTALL.COM < KEYS{run}.TXT"] + dosbox.errorlevel_lines(f"RC{run}.TXT")
            commands += [f"READKEY.COM < KEYS{run}.TXT"]
        self.run(commands, capture_screens=True)
        codes = [self.return_code(f"RC{run}.TXT") for run in range(len(runs))]
        return codes, dosbox.screens_of(dosbox.parse_capture(self.read("SCREENS.BIN")))


class PcFolder(DemoFolder):
    """A fresh copy of the DOS demo folder, mounted as C: of the emulated PC,
    where INSTALL.COM runs on the CPU (quorlix-command /C INSTALL); each key
    file is its standard input, the screens come from its screens file."""

    def __init__(self, demo, command):
        super().__init__("", demo)
        self.command = command
        self.outside = Path(tempfile.mkdtemp(prefix="quorlix-pc-"))

    def close(self):
        super().close()
        shutil.rmtree(self.outside, ignore_errors=True)

    def run_pc(self, program, arguments, keys, run):
        """Runs `program` on the folder with `keys` as standard input; gives
        its exit status, its screens and its trace."""
        screens = self.outside / f"screens{run}"
        trace = self.outside / f"trace{run}"
        (self.outside / "keys").write_bytes(keys)
        with open(self.outside / "keys", "rb") as key_file:
            result = subprocess.run([program, "--drive", f"C={self.path}", "--screens",
                                     str(screens), "--trace", str(trace)] + arguments,
                                    stdin=key_file, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, timeout=dosbox.DOSBOX_TIMEOUT,
                                    check=False)
        return (result.returncode, dosbox.parse_screens_log(screens.read_text(encoding="utf-8")),
                trace.read_text(encoding="latin-1").splitlines())

    def install(self, runs):
        codes, screens = [], []
        for run, keys in enumerate(runs):
            code, shown, _ = self.run_pc(self.command, ["/C", "INSTALL"], keys, run)
            codes.append(code)
            screens += shown
        return codes, screens

    def run(self, commands, capture_screens=False, mounts=()):
        raise CaseFailure("a batch file runs in DOSBox only")


def members(archive):
    with zipfile.ZipFile(archive) as zip_file:
        return {info.filename.upper(): zip_file.read(info) for info in zip_file.infolist()}


def check_installed(folder):
    archive = members(folder.file("VORTALIN.EXE"))
    check(sorted(archive) == sorted(PACKAGE + [SETUP]), f"the archive holds {sorted(archive)}")
    check(folder.names("QUORLIX") == PACKAGE, f"QUORLIX holds {folder.names('QUORLIX')}")
    for name in PACKAGE:
        check(folder.file(f"QUORLIX\\{name}").read_bytes() == archive[name],
              f"QUORLIX\\{name} differs from the archive's member")
    check(folder.file(SETUP).read_bytes() == archive[SETUP],
          "QRXSETUP.EXE differs from the archive's member")


def screen_text(screen):
    return "\n".join(row.rstrip() for row in screen)


def case_installation(folder):
    shipped = folder.file("VORTALIN.095").read_bytes()
    codes, screens = folder.install([KEYS])
    check(codes == [0], f"return code {codes[0]}, not 0")
    present = set(folder.names())
    check(not {"GO-QRX.EXE", "README.QRX", "VORTALIN.095"} & present,
          f"a leftover or the shipped archive name is still there: {sorted(present)}")
    check(folder.file("VORTALIN.EXE").read_bytes() == shipped, "the archive changed")
    check_installed(folder)
    check(len(screens) == 4, f"{len(screens)} screens: not three key reads and the end")
    final = screen_text(screens[-1])
    expected = ["  inflating: QRXSETUP.EXE", "Installing THE QUORLIX into QUORLIX ...",
                "THE QUORLIX is installed in QUORLIX:"] + [f"  {name}" for name in PACKAGE]
    position = 0
    for line in expected:
        found = final.find(line + "\n", position)
        check(found >= 0, f"the final screen lacks {line!r} in order:\n{final}")
        position = found


def second_run(folder, answer, keys=KEYS):
    """Installs, marks the extracted setup program as an older one (bytes
    behind its image, which DOS does not load), and installs again with
    `keys` for the installer and `answer` to the archive's replace question.
    Gives the second run's screens."""
    codes, _ = folder.install([KEYS])
    check(codes == [0], f"first run: return code {codes[0]}, not 0")
    setup = folder.file(SETUP)
    setup.write_bytes(setup.read_bytes() + b"older")
    (folder.path / "SCREENS.BIN").unlink(missing_ok=True)
    # The key file answers after the installer's three keys: DOS hands the
    # child the same standard input.
    codes, screens = folder.install([keys + answer])
    check(codes == [0], f"second run: return code {codes[0]}, not 0")
    check("VORTALIN.095" not in folder.names(), "vortalin.095 is still there")
    # The screen at the archive's key read ends with the question itself.
    asking = [screen for screen in screens
              if any(row.rstrip().endswith("Replace QRXSETUP.EXE (Y/N)?") for row in screen)]
    check(len(asking) == 1, f"the replace question was asked {len(asking)} times, not once")
    return screens


def case_second_run(folder):
    screens = second_run(folder, b"Y")
    check_installed(folder)
    final = screen_text(screens[-1])
    check("Replace QRXSETUP.EXE (Y/N)? Y\n" in final, f"the answer is not on the screen:\n{final}")
    check("THE QUORLIX is installed in QUORLIX:" in final, "the second setup did not install")


def case_second_run_declined(folder):
    screens = second_run(folder, b"N")
    final = screen_text(screens[-1])
    check("Replace QRXSETUP.EXE (Y/N)? N\n" in final and "skipped: QRXSETUP.EXE" in final,
          f"the refusal is not on the screen:\n{final}")
    check(folder.file(SETUP).read_bytes().endswith(b"older"), "QRXSETUP.EXE was replaced")
    check("THE QUORLIX is installed in QUORLIX:" in final, "the older setup did not install")


def case_second_run_input_ended(folder):
    # The key file ends with the installer's last key: the archive's question
    # finds the end of its input, which counts as N (a read that cannot see
    # the end would hand back the last key, y).
    screens = second_run(folder, b"", keys=b"xxy")
    final = screen_text(screens[-1])
    check("Replace QRXSETUP.EXE (Y/N)? N\n" in final and "skipped: QRXSETUP.EXE" in final,
          f"the end of the input did not count as N:\n{final}")
    check(folder.file(SETUP).read_bytes().endswith(b"older"), "QRXSETUP.EXE was replaced")


def corrupt_member(folder, name):
    """Changes one byte of `name`'s compressed data in VORTALIN.095."""
    path = folder.file("VORTALIN.095")
    data = bytearray(path.read_bytes())
    with zipfile.ZipFile(path) as zip_file:
        info = zip_file.getinfo(name)
    name_length = int.from_bytes(data[info.header_offset + 26:info.header_offset + 28], "little")
    extra_length = int.from_bytes(data[info.header_offset + 28:info.header_offset + 30], "little")
    start = info.header_offset + 30 + name_length + extra_length
    data[start + info.compress_size // 2] ^= 0x55
    path.write_bytes(bytes(data))


def case_corrupt_member(folder):
    corrupt_member(folder, "QRX.EXE")
    codes, screens = folder.install([KEYS])
    check(codes == [0], f"return code {codes[0]}, not 0")
    check("QRX.EXE" not in folder.names("QUORLIX"), "the corrupt member was kept")
    check(folder.names("QUORLIX") == [name for name in PACKAGE if name != "QRX.EXE"],
          f"QUORLIX holds {folder.names('QUORLIX')}")
    final = screen_text(screens[-1])
    check("QUORLIX\\QRX.EXE:" in final, f"the corrupt member is not reported:\n{final}")
    check("the installation is" in final and "incomplete" in final,
          f"the setup program did not report an incomplete installation:\n{final}")


def case_archive_run_by_hand(folder):
    # Started by hand: every member into a folder of its own, and the return
    # codes of a bad option and of a name not in the archive.
    shutil.move(folder.file("VORTALIN.095"), folder.path / "VORTALIN.EXE")
    folder.run(["VORTALIN.EXE -d OUT\\SUB > OUT.TXT"] + dosbox.errorlevel_lines("RC0.TXT") +
               ["VORTALIN.EXE -x > BAD.TXT"] + dosbox.errorlevel_lines("RC1.TXT") +
               ["VORTALIN.EXE NOTHERE.TXT > MISS.TXT"] + dosbox.errorlevel_lines("RC2.TXT"))
    codes = [folder.return_code(f"RC{n}.TXT") for n in range(3)]
    check(codes == [0, 4, 1], f"return codes {codes}, not [0, 4, 1]")
    archive = members(folder.file("VORTALIN.EXE"))
    for name, data in archive.items():
        check(folder.file(f"OUT\\SUB\\{name}").read_bytes() == data, f"{name} differs")
    check(b"usage: VORTALIN" in folder.read("BAD.TXT"), "no usage for a bad option")
    check(b"NOTHERE.TXT is not in the archive" in folder.read("MISS.TXT"),
          "a missing member is not reported")


def case_setup_without_marker(folder):
    with zipfile.ZipFile(folder.file("VORTALIN.095")) as zip_file:
        folder.write(SETUP, zip_file.read(SETUP))
    folder.run([f"{SETUP} > OUT.TXT"] + dosbox.errorlevel_lines("RC.TXT"))
    code = folder.return_code("RC.TXT")
    check(code == 4, f"return code {code}, not 4")
    check(b"INSTALL starts it" in folder.read("OUT.TXT"), "no line saying that INSTALL starts it")
    check("QUORLIX" not in folder.names(), "QUORLIX was made")


def case_archive_that_cannot_run(folder):
    # An archive whose header asks for more memory than there is: DOS refuses
    # to load it, and the installer still ends with 0 after trying the setup.
    path = folder.file("VORTALIN.095")
    data = bytearray(path.read_bytes())
    data[0x0A:0x0C] = b"\xff\xff"
    path.write_bytes(bytes(data))
    codes, _ = folder.install([KEYS])
    check(codes == [0], f"return code {codes[0]}, not 0")
    check("QUORLIX" not in folder.names(), "QUORLIX was made")


def case_too_little_memory(folder):
    # The header's largest allocation cut down to the least it asks for: DOS
    # then gives the program its image and stack only, and the start-up code
    # finds no room for the archive's workspace.
    path = folder.file("VORTALIN.095")
    data = bytearray(path.read_bytes())
    data[0x0C:0x0E] = data[0x0A:0x0C]
    (folder.path / "VORTALIN.EXE").write_bytes(bytes(data))
    path.unlink()
    folder.run(["VORTALIN.EXE > OUT.TXT"] + dosbox.errorlevel_lines("RC.TXT"))
    code = folder.return_code("RC.TXT")
    check(code == 8, f"return code {code}, not 8")
    check(folder.read("OUT.TXT") == b"Not enough memory for this program.\r\n",
          f"the program wrote {folder.read('OUT.TXT')!r}")
    check(not set(members(folder.file("VORTALIN.EXE"))) & set(folder.names()),
          "a member was extracted")


def case_full_disk(folder):
    # A floppy image with room for the small members but not the setup
    # program: the partial file is deleted, the rest is not tried, and the
    # return code is 3. (A mounted host folder never runs full.)
    image = str(folder.path / "FLOPPY.IMG")
    (folder.path / "FLOPPY.IMG").write_bytes(bytes(1440 * 1024))
    mtools("mformat", "-i", image, "-f", "1440", "::")
    mtools("mcopy", "-i", image, str(folder.file("VORTALIN.095")), "::VORTALIN.EXE")
    free = int(re.search(r"([\d ]+) bytes free",
                         mtools("mdir", "-i", image, "::")).group(1).replace(" ", ""))
    (folder.path / "FILL.BIN").write_bytes(bytes(free - 12000))
    mtools("mcopy", "-i", image, str(folder.path / "FILL.BIN"), "::FILL.BIN")
    folder.run(["A:", "VORTALIN.EXE -d OUT > OUT.TXT"] + dosbox.errorlevel_lines("C:\\RC.TXT") +
               ["C:"], mounts=[f'imgmount a "{image}" -t floppy'])
    code = folder.return_code("RC.TXT")
    check(code == 3, f"return code {code}, not 3")
    output = mtools("mtype", "-i", image, "::OUT.TXT")
    check("error: OUT\\QRXSETUP.EXE: the disk is full; the file is not kept." in output,
          f"the full disk is not reported:\n{output}")
    listed = mtools("mdir", "-b", "-i", image, "::OUT").split()
    names = sorted(path.rsplit("/", 1)[-1] for path in listed)
    check(names == ["MAINDATA.QRX", "MANUAL.DOC", "ORDER.DOC", "PLN.EXE", "QRX.EXE"],
          f"OUT holds {names}")


def case_program_part_size(folder):
    data = folder.file("VORTALIN.095").read_bytes()
    check(data[:2] == b"MZ", "VORTALIN.095 is not an MZ program")
    last_page, pages = int.from_bytes(data[2:4], "little"), int.from_bytes(data[4:6], "little")
    image = (pages - 1) * 512 + (last_page or 512)
    print(f"program part: {image} bytes of {len(data)}")
    check(image < PROGRAM_PART_LIMIT,
          f"the program part is {image} bytes, not under {PROGRAM_PART_LIMIT}")
    for tool in (["unzip", "-t"], ["unzip", "-l"]):
        result = subprocess.run(tool + [str(folder.file("VORTALIN.095"))], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, check=False)
        output = result.stdout.decode(errors="replace")
        check(result.returncode == 0, f"{' '.join(tool)} ended with {result.returncode}:\n{output}")
        check("warning" not in output, f"{' '.join(tool)} warns:\n{output}")
        for name in PACKAGE + [SETUP]:
            check(name in output, f"{' '.join(tool)} does not show {name}")


def linux_setup_lines(linux_demo):
    """What the Linux demo's setup program prints when it installs, run as
    the installer runs it, after the archive extracted it; without the lines
    of Info-ZIP's programs, which differ from ours."""
    check(linux_demo, "the Linux demo folder was not built: nothing to compare with")
    work = Path(tempfile.mkdtemp(prefix="quorlix-linux-"))
    try:
        shutil.copytree(linux_demo, work / "folder")
        folder = work / "folder"
        (folder / "vortalin.095").rename(folder / "VORTALIN.EXE")
        subprocess.run(["./VORTALIN.EXE", "qrxsetup.exe"], cwd=folder, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, check=True)
        setup = subprocess.run([b"./qrxsetup.exe", b"\xff"], cwd=folder, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, check=True)
        # Its archive, Info-ZIP's unzipsfx, adds a banner of its own.
        return [line for line in setup.stdout.decode().splitlines()
                if not line.startswith("UnZipSFX ")]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def case_setup_lines_match_linux(folder, linux_demo):
    # The two builds' setup programs are different programs; what they
    # write when they install is the same text.
    expected = linux_setup_lines(linux_demo)
    check(expected and expected[0].startswith("Installing"), f"the Linux setup wrote {expected}")
    codes, screens = folder.install([KEYS])
    check(codes == [0], f"return code {codes[0]}, not 0")
    rows = [row.rstrip() for row in screens[-1]]
    start = rows.index(expected[0]) if expected[0] in rows else -1
    check(start >= 0, "the DOS setup program's first line is not on the screen:\n" +
          "\n".join(rows))
    got = rows[start:start + len(expected)]
    check(got == expected, "the setup programs' lines differ:\n" +
          "\n".join(difflib.unified_diff(expected, got, "Linux", "DOS", lineterm="")))


CASES = {
    "installation": case_installation,
    "second_run": case_second_run,
    "second_run_declined": case_second_run_declined,
    "second_run_input_ended": case_second_run_input_ended,
    "corrupt_member": case_corrupt_member,
    "archive_run_by_hand": case_archive_run_by_hand,
    "setup_without_marker": case_setup_without_marker,
    "archive_that_cannot_run": case_archive_that_cannot_run,
    "too_little_memory": case_too_little_memory,
    "full_disk": case_full_disk,
    "program_part_size": case_program_part_size,
}
def linux_installation_screens(linux_demo, linux_installer):
    """The screens file of quorlix-install's installation of a fresh copy of
    the Linux demo folder, answered as the DOS cases answer; its host
    stand-ins run, as --host-programs allows."""
    check(linux_demo and linux_installer, "the Linux build is missing: nothing to compare with")
    work = Path(tempfile.mkdtemp(prefix="quorlix-linux-"))
    try:
        shutil.copytree(linux_demo, work / "folder")
        (work / "keys").write_bytes(KEYS)
        with open(work / "keys", "rb") as keys:
            result = subprocess.run([linux_installer, "--host-programs",
                                     "--drive", f"C={work / 'folder'}",
                                     "--screens", str(work / "screens")], stdin=keys,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    timeout=dosbox.DOSBOX_TIMEOUT, check=False)
        check(result.returncode == 0, f"quorlix-install ended with {result.returncode}")
        return dosbox.parse_screens_log((work / "screens").read_text(encoding="utf-8"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def children_text(screen):
    """The non-blank rows of the screen the children wrote, without what
    differs between the two builds' children: Info-ZIP's banner, and the
    case of the name that each archive stores for the setup program."""
    rows = [row.rstrip() for row in screen if row.strip()]
    rows = [row for row in rows if not row.startswith("UnZipSFX ")]
    return [row.upper() if "inflating:" in row else row for row in rows]


def case_installation_screens_match_linux(folder, linux_demo, linux_installer):
    linux = linux_installation_screens(linux_demo, linux_installer)
    codes, dos = folder.install([KEYS])
    check(codes == [0], f"return code {codes[0]} on DOS, not 0")
    check(len(dos) == len(linux) == 4,
          f"{len(dos)} screens on DOS and {len(linux)} on Linux, not three key reads and the end")
    for index in (0, 1):
        check(dos[index] == linux[index], f"screen {index + 1} differs:\n" + "\n".join(
            difflib.unified_diff(linux[index], dos[index], "Linux", "DOS", lineterm="")))
    check(dosbox.prompt_box(dos[2]) == dosbox.prompt_box(linux[2]), "the prompt box differs")
    dos_text, linux_text = children_text(dos[3]), children_text(linux[3])
    check(dos_text == linux_text, "the installation's screen differs:\n" + "\n".join(
        difflib.unified_diff(linux_text, dos_text, "Linux", "DOS", lineterm="")))


def services(trace):
    """The DOS and BIOS services of a trace, without the addresses and
    segments that differ between a built-in program and one loaded into
    memory, and without the loader's own lines."""
    calls = []
    for line in trace:
        if line.startswith("--"):
            continue
        line = re.sub(r"[0-9A-F]{4}:[0-9A-F]{4}|program-data", "ADDRESS", line)
        line = re.sub(r"(segment|env|psp)=[0-9A-F]{4}h", r"\1=SEGMENT", line)
        # The program's own size, which it shrinks its block to, is each
        # build's.
        line = re.sub(r"paragraphs=[0-9A-F]{4}h", "paragraphs=SIZE", line)
        # Where a block lands follows from those sizes.
        line = re.sub(r"(allocate_memory paragraphs=SIZE) -> [0-9A-F]{4}h", r"\1 -> SEGMENT", line)
        calls.append(line)
    return calls


def case_cpu_matches_native(folder, installer):
    # INSTALL.COM on the CPU and the installer built into quorlix-install,
    # each on a fresh copy of the folder: the same screens and the same
    # services in the same order (their DOS children run on the CPU both
    # times).
    check(installer, "quorlix-install was not given: nothing to compare with")
    native = PcFolder(folder.demo, folder.command)
    try:
        cpu_code, cpu_screens, cpu_trace = folder.run_pc(folder.command, ["/C", "INSTALL"], KEYS, 0)
        native_code, native_screens, native_trace = native.run_pc(installer, [], KEYS, 0)
    finally:
        native.close()
    check(cpu_code == native_code == 0, f"return codes {cpu_code} (CPU), {native_code} (native)")
    check(cpu_screens == native_screens, "the screens differ:\n" + "\n".join(
        difflib.unified_diff(sum(native_screens, []), sum(cpu_screens, []), "native", "CPU",
                             lineterm="")))
    # INSTALL.COM's own calls lie between the interpreter's load and
    # execute line and that call's result.
    cpu_calls = services(cpu_trace)
    loads = [index for index, line in enumerate(cpu_calls)
             if re.match(r'21\.4B load_and_execute "install\.com"', line, re.IGNORECASE)]
    check(len(loads) == 2, f"the interpreter's run of INSTALL.COM is not traced: {loads}")
    cpu_calls = cpu_calls[loads[0] + 1:loads[1]]
    native_calls = services(native_trace)
    check(cpu_calls == native_calls, "the services differ:\n" + "\n".join(
        difflib.unified_diff(native_calls, cpu_calls, "native", "CPU", lineterm="")))


# The cases that also run on the emulated PC, with the same expectations.
PC_CASES = ["installation", "second_run", "second_run_declined", "second_run_input_ended",
            "corrupt_member",
            "archive_that_cannot_run"]


LINUX_CASES = {
    "setup_lines_match_linux":
        lambda folder, options: case_setup_lines_match_linux(folder, options.linux_demo_folder),
    "installation_screens_match_linux":
        lambda folder, options: case_installation_screens_match_linux(
            folder, options.linux_demo_folder, options.linux_installer),
}


def demo_folder(options):
    try:
        return DemoFolder(options.dos_programs, options.demo_folder)
    except OSError as error:
        raise CaseFailure(f"{error}: build the DOS demo folder first") from error


def pc_folder(options):
    return PcFolder(options.demo_folder, options.pc_command)


def main():
    # The emulated PC's cases are a set of their own, chosen before the rest
    # of the command line is read.
    early = argparse.ArgumentParser(add_help=False)
    early.add_argument("--pc-command", default="")
    on_pc = bool(early.parse_known_args()[0].pc_command)
    if on_pc:
        cases = dosbox.folder_cases({name: CASES[name] for name in PC_CASES})
        cases["cpu_matches_native"] = lambda folder, options: case_cpu_matches_native(
            folder, options.linux_installer)
    else:
        cases = dosbox.folder_cases(CASES)
        cases.update(LINUX_CASES)
    return dosbox.case_main(
        __doc__, cases, pc_folder if on_pc else demo_folder,
        [("--dos-programs", "folder with the DOS build's test programs", None),
         ("--demo-folder", "the DOS demo folder of the build", None),
         ("--linux-demo-folder", "the Linux demo folder", ""),
         ("--linux-installer", "quorlix-install", ""),
         ("--pc-command", "quorlix-command: run the cases on the emulated PC", "")])


if __name__ == "__main__":
    sys.exit(main())
