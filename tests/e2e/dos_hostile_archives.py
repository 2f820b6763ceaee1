#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The package's DOS programs in DOSBox against archives made to do harm or
made wrong, each built by the case behind the program part of the demo
folder's VORTALIN.095: members that fail over installed files, control bytes
and device names in member names, overlapping members, end records that
misdescribe their directory, Info-ZIP's ZIP64 records, naming members, and
stored blocks.

With --pc-command the same cases run on the emulated PC (quorlix-command
runs the archive on its CPU), and one more that DOSBox cannot judge: the
dates of the files extracted, which DOSBox does not set on a mounted folder.

    PYTHONPATH=tests/support dos_hostile_archives.py --list [--pc-command FILE]
    PYTHONPATH=tests/support dos_hostile_archives.py --case NAME --dos-programs DIR \\
        --demo-folder DIR [--pc-command FILE]
"""

import argparse
import io
import os
import random
import time
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib
from pathlib import Path

import dosbox_harness as dosbox
from dosbox_harness import CaseFailure, check

# 1991-06-01 12:00:00 in DOS form.
DOS_TIME, DOS_DATE = 0x6000, 0x16C1


def raw_deflate(data):
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    return compressor.compress(data) + compressor.flush()


def zip_bytes(members, entries=None, offset=0):
    """A ZIP archive of `members`: dicts with name (bytes), data, and
    optionally deflate, flags, method, time, date and crc (to lie with). `offset` is
    added to every offset stored, as a program in front counts them;
    `entries` overrides the end record's count."""
    out, directory = bytearray(), bytearray()
    for member in members:
        data = member["data"]
        stored = raw_deflate(data) if member.get("deflate") else data
        method = member.get("method", 8 if member.get("deflate") else 0)
        crc = member.get("crc", zlib.crc32(data))
        fields = struct.pack("<HHHHIIIHH", member.get("flags", 0), method,
                             member.get("time", DOS_TIME), member.get("date", DOS_DATE), crc,
                             len(stored), len(data), len(member["name"]), 0)
        local_offset = len(out) + offset
        out += b"PK\x03\x04" + struct.pack("<H", 20) + fields + member["name"] + stored
        directory += (b"PK\x01\x02" + struct.pack("<HH", 20, 20) + fields +
                      struct.pack("<HHHII", 0, 0, 0, 0x20, local_offset) + member["name"])
    count = len(members) if entries is None else entries
    end = struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, count, count, len(directory),
                      len(out) + offset, 0)
    return bytes(out + directory + end)


def overlapping_zip(count, tail_size):
    """`count` stored members, each one's data holding the local headers of
    those after it and a common tail: all of them would write about `count`
    times the tail."""
    tail = b"z" * tail_size
    headers = []
    for k in reversed(range(count)):
        name = f"M{100 + k}.TXT".encode()
        fields = struct.pack("<HHHHIIIHH", 0, 0, DOS_TIME, DOS_DATE, zlib.crc32(tail), len(tail),
                             len(tail), len(name), 0)
        header = b"PK\x03\x04" + struct.pack("<H", 20) + fields + name
        headers.insert(0, (header, fields, name))
        tail = header + tail
    directory, offset = bytearray(), 0
    for header, fields, name in headers:
        directory += (b"PK\x01\x02" + struct.pack("<HH", 20, 20) + fields +
                      struct.pack("<HHHII", 0, 0, 0, 0x20, offset) + name)
        offset += len(header)
    end = struct.pack("<4sHHHHIIH", b"PK\x05\x06", 0, 0, count, count, len(directory), len(tail),
                      0)
    return tail + bytes(directory) + end


def info_zip(folder, command, data):
    """Runs Info-ZIP's zip in a temporary folder with `data` as DATA.TXT and
    on its standard input; gives OUT.ZIP."""
    if shutil.which("zip") is None:
        raise CaseFailure("zip is missing: the case needs the Debian package zip")
    work = Path(tempfile.mkdtemp(prefix="quorlix-zip-", dir=folder.path.parent))
    try:
        (work / "DATA.TXT").write_bytes(data)
        result = subprocess.run(command, shell=True, cwd=work, input=data, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, check=False)
        check(result.returncode == 0, f"{command}: {result.stdout.decode(errors='replace')}")
        return (work / "OUT.ZIP").read_bytes()
    finally:
        shutil.rmtree(work, ignore_errors=True)


class ArchiveFolder(dosbox.DosFolder):
    """A case folder with the program part of our self-extracting archive at
    hand, mounted as C: in DOSBox or, with `pc_command`, on the emulated PC."""

    def __init__(self, programs, demo, pc_command=""):
        super().__init__(programs, Path(demo) / "INSTALL.COM")
        self.pc_command = pc_command
        shipped = (Path(demo) / "VORTALIN.095").read_bytes()
        last_page, pages = struct.unpack_from("<HH", shipped, 2)
        self.program = shipped[:(pages - 1) * 512 + (last_page or 512)]
        self.shipped = shipped

    def setup_program(self):
        with zipfile.ZipFile(io.BytesIO(self.shipped)) as archive:
            return archive.read("QRXSETUP.EXE")

    def names(self, folder=""):
        return sorted(file.name.upper() for file in (self.path / folder).iterdir())

    def text(self, name):
        return self.read(name).decode("latin-1")

    def archive(self, name, zip_data):
        """Writes `name`: the program part followed by `zip_data`, whose
        offsets leave the program out."""
        self.write(name, self.program + zip_data)

    def run_archive(self, arguments, name="HOSTILE.EXE"):
        """Runs the program `name` with `arguments` (str or bytes); gives its
        return code and what it wrote."""
        if isinstance(arguments, str):
            arguments = arguments.encode("latin-1")
        if self.pc_command:
            result = subprocess.run([self.pc_command.encode(), b"--drive",
                                     b"C=" + bytes(self.path), b"/C",
                                     name.encode() + b" " + arguments],
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, timeout=dosbox.DOSBOX_TIMEOUT,
                                    check=False)
            return result.returncode, result.stdout.decode("utf-8", errors="replace")
        self.run([name.encode() + b" " + arguments + b" > OUT.TXT"] +
                 dosbox.errorlevel_lines("RC.TXT"))
        return self.return_code("RC.TXT"), self.text("OUT.TXT")


def names_but_the_case(folder, also=()):
    ignored = {"HOSTILE.EXE", "OUT.TXT", "RC.TXT", "CASE.BAT", "DONE.TXT", "DOSBOX.CONF",
               *also}
    return [name for name in folder.names() if name not in ignored and not name.startswith(".")]


def case_failed_member_keeps_the_installed_file(folder):
    # -o replaces without asking, as the setup program always does: the
    # member whose CRC does not match must leave the installed file alone.
    folder.archive("HOSTILE.EXE", zip_bytes([
        {"name": b"QRX.EXE", "data": b"the new program" * 50, "deflate": True,
         "crc": zlib.crc32(b"something else")},
        {"name": b"README.DOC", "data": b"new text\r\n"}]))
    folder.write("QRX.EXE", b"the installed program")
    folder.write("README.DOC", b"old text\r\n")
    code, output = folder.run_archive("-o")
    check(code == 1, f"return code {code}, not 1:\n{output}")
    check(folder.read("QRX.EXE") == b"the installed program",
          "the installed QRX.EXE was lost to a damaged member")
    check(folder.read("README.DOC") == b"new text\r\n", "README.DOC was not replaced")
    check("QRX.EXE: CRC mismatch" in output, f"the mismatch is not reported:\n{output}")
    check(names_but_the_case(folder) == ["QRX.EXE", "README.DOC"],
          f"left behind: {names_but_the_case(folder)}")


def case_names_shown_escaped(folder):
    # A refused name that would clear the screen and write a false message.
    evil = b"\x1b[2J\x1b[1;1HAll 8 files extracted OK.\x07"
    folder.archive("HOSTILE.EXE", zip_bytes([{"name": evil, "data": b"x"},
                                             {"name": b"GOOD.TXT", "data": b"good"}]))
    code, output = folder.run_archive("")
    check(code == 1, f"return code {code}, not 1:\n{output!r}")
    check("\x1b" not in output and "\x07" not in output,
          f"control bytes of the name reached the console: {output!r}")
    check("^[[2J^[[1;1HAll 8 files extracted OK.^G: unsafe" in output,
          f"the name is not shown escaped: {output!r}")
    check(folder.read("GOOD.TXT") == b"good", "GOOD.TXT was not extracted")


def case_device_names(folder):
    # DOSBox's EMS driver adds the device EMMXXXX0, which no fixed list of
    # device names holds, and DOS opens it whatever the extension; each such
    # member alone is refused.
    folder.archive("HOSTILE.EXE", zip_bytes([{"name": b"EMMXXXX0", "data": b"to a device"},
                                             {"name": b"GOOD.TXT", "data": b"good"},
                                             {"name": b"emmxxxx0.sys", "data": b"to a device"},
                                             {"name": b"LAST.TXT", "data": b"last"}]))
    code, output = folder.run_archive("")
    check(code == 1, f"return code {code}, not 1:\n{output}")
    for name in ("EMMXXXX0", "EMMXXXX0.SYS"):
        check(f"{name} is a device name; skipped." in output, f"{name} not refused:\n{output}")
    check(names_but_the_case(folder) == ["GOOD.TXT", "LAST.TXT"],
          f"the folder holds {names_but_the_case(folder)}")


def case_overlapping_members(folder):
    # 20 members over one shared tail: a small archive that would write 20
    # times its size. Every one of them is refused.
    folder.archive("HOSTILE.EXE", overlapping_zip(20, 60000))
    code, output = folder.run_archive("-d OUT")
    check(code == 1, f"return code {code}, not 1:\n{output}")
    check(output.count("overlaps another member's data") == 20,
          f"not every member refused:\n{output}")
    check(folder.names("OUT") == [], f"OUT holds {folder.names('OUT')}")


def case_end_record_misdescribing_its_directory(folder):
    # An end record that counts no entries over a directory of two, and a
    # package that holds nothing to install: both errors, nothing installed.
    two = zip_bytes([{"name": b"A.TXT", "data": b"a"}, {"name": b"B.TXT", "data": b"b"}],
                    entries=0)
    folder.archive("HOSTILE.EXE", two)
    folder.archive("VORTALIN.EXE", zip_bytes([{"name": b"QRXSETUP.EXE", "data": b"setup"}]))
    (folder.path / "QRXSETUP.EXE").write_bytes(folder.setup_program())
    code, output = folder.run_archive("")
    check(code == 2, f"return code {code}, not 2:\n{output}")
    check("the directory does not match its end record" in output, f"not reported:\n{output}")
    check("A.TXT" not in folder.names(), "a member was extracted")
    code, output = folder.run_archive(b"\xff", name="QRXSETUP.EXE")
    check(code == 2, f"the setup ended with {code}, not 2:\n{output}")
    check("is installed" not in output and "nothing installed" in output,
          f"the setup did not say that nothing was installed:\n{output}")


def case_info_zip_zip64_records(folder):
    # zip writing a member from standard input into a file: ZIP64 end
    # records, and sizes of all ones in the local header with the real ones
    # in its ZIP64 extra field. The member's name "-" becomes S; with a
    # program in front whose bytes the offsets leave out.
    data = random.Random(7).randbytes(30000) + b"text " * 4000
    streamed = bytearray(info_zip(folder, "zip -q OUT.ZIP -", data))
    check(b"PK\x06\x06" in streamed, "zip wrote no ZIP64 end record")
    for signature, name_at in ((b"PK\x03\x04", 30), (b"PK\x01\x02", 46)):
        at = streamed.find(signature) + name_at
        check(streamed[at:at + 1] == b"-", "the member is not named -")
        streamed[at] = ord("S")
    forced = info_zip(folder, "zip -q -fz OUT.ZIP DATA.TXT", data)
    folder.archive("HOSTILE.EXE", bytes(streamed))
    folder.archive("FORCED.EXE", forced)
    for name in ("HOSTILE.EXE", "FORCED.EXE"):
        code, output = folder.run_archive("-d OUT", name=name)
        check(code == 0, f"{name}: return code {code}, not 0:\n{output}")
    check(folder.names("OUT") == ["DATA.TXT", "S"], f"OUT holds {folder.names('OUT')}")
    for name in ("DATA.TXT", "S"):
        check((folder.path / "OUT" / name).read_bytes() == data, f"{name} differs")


def case_members_asked_for(folder):
    # Only the members named are judged; a file where a folder must go is
    # one failed member; refusals name what is not supported.
    folder.archive("HOSTILE.EXE", zip_bytes([
        {"name": b"../EVIL.TXT", "data": b"evil"},
        {"name": b"GOOD.TXT", "data": b"good"},
        {"name": b"SUB", "data": b"a file"},
        {"name": b"SUB/X.TXT", "data": b"x"},
        {"name": b"CRYPT.DAT", "data": b"secret", "flags": 1},
        {"name": b"BZIP.DAT", "data": b"packed", "method": 12},
        {"name": b"Z.TXT", "data": b"z"}]))
    code, output = folder.run_archive("-d ONE GOOD.TXT")
    check(code == 0 and "error" not in output, f"one member: return code {code}:\n{output}")
    check(folder.names("ONE") == ["GOOD.TXT"], f"ONE holds {folder.names('ONE')}")
    code, output = folder.run_archive("-d ALL")
    check(code == 1, f"every member: return code {code}, not 1:\n{output}")
    for text in ("../EVIL.TXT: unsafe or invalid name", "cannot make the folder of ALL\\SUB\\X.TXT",
                 "ALL\\CRYPT.DAT: encrypted, not supported",
                 "ALL\\BZIP.DAT: compression method 12, not supported."):
        check(text in output, f"{text!r} is not in the output:\n{output}")
    check(folder.names("ALL") == ["GOOD.TXT", "SUB", "Z.TXT"], f"ALL holds {folder.names('ALL')}")


def case_stored_blocks(folder):
    # Random data, which deflate keeps in stored blocks, next to text: both
    # decoded whole (the stored blocks copied in runs) and dated.
    noise = random.Random(3).randbytes(200000)
    text = b"".join(b"line %d of the package\r\n" % (i * 7 % 1000) for i in range(8000))
    # The first block's type, bits 1 and 2 of the stream's first byte: 0 is stored.
    check(raw_deflate(noise)[0] >> 1 & 3 == 0, "deflate kept the noise in no stored block")
    folder.archive("HOSTILE.EXE", zip_bytes([{"name": b"NOISE.BIN", "data": noise, "deflate": True},
                                             {"name": b"TEXT.TXT", "data": text, "deflate": True}]))
    code, output = folder.run_archive("-d OUT")
    check(code == 0, f"return code {code}, not 0:\n{output}")
    check((folder.path / "OUT" / "NOISE.BIN").read_bytes() == noise, "NOISE.BIN differs")
    check((folder.path / "OUT" / "TEXT.TXT").read_bytes() == text, "TEXT.TXT differs")


def case_dates(folder):
    # Each file extracted bears its member's date and time, as the PC's
    # drive gives them to the host (local time), a replaced file too.
    dated = [(b"OLD.TXT", 0x16C1, 0x6000), (b"NEW.TXT", 0x5B94, 0x8A2D),
             (b"SUB/IN.TXT", 0x2E21, 0x0000)]
    folder.archive("HOSTILE.EXE", zip_bytes([
        {"name": name, "data": name * 40, "deflate": True, "date": date, "time": when}
        for name, date, when in dated]))
    folder.write("OLD.TXT", b"to be replaced")
    code, output = folder.run_archive("-o")
    check(code == 0, f"return code {code}, not 0:\n{output}")
    for name, date, when in dated:
        expected = time.mktime((1980 + (date >> 9), date >> 5 & 15, date & 31, when >> 11,
                                when >> 5 & 63, (when & 31) * 2, 0, 0, -1))
        path = folder.path / name.decode().replace("/", os.sep)
        got = path.stat().st_mtime
        check(abs(got - expected) < 1, f"{name.decode()} is dated {time.ctime(got)}, "
                                       f"not {time.ctime(expected)}")


CASES = {
    "failed_member_keeps_the_installed_file": case_failed_member_keeps_the_installed_file,
    "names_shown_escaped": case_names_shown_escaped,
    "device_names": case_device_names,
    "overlapping_members": case_overlapping_members,
    "end_record_misdescribing_its_directory": case_end_record_misdescribing_its_directory,
    "info_zip_zip64_records": case_info_zip_zip64_records,
    "members_asked_for": case_members_asked_for,
    "stored_blocks": case_stored_blocks,
}


# DOSBox sets no file dates on a mounted folder: judged on the PC only. The
# PC loads no driver that adds a device, so device names are DOSBox's.
PC_ONLY_CASES = {"dates": case_dates}
DOSBOX_ONLY_CASES = ["device_names"]


def archive_folder(options):
    try:
        return ArchiveFolder(options.dos_programs, options.demo_folder, options.pc_command)
    except OSError as error:
        raise CaseFailure(f"{error}: build the DOS demo folder first") from error


def main():
    early = argparse.ArgumentParser(add_help=False)
    early.add_argument("--pc-command", default="")
    cases = dict(CASES)
    if early.parse_known_args()[0].pc_command:
        cases.update(PC_ONLY_CASES)
        for name in DOSBOX_ONLY_CASES:
            del cases[name]
    return dosbox.case_main(
        __doc__, dosbox.folder_cases(cases), archive_folder,
        [("--dos-programs", "folder with the DOS build's test programs", ""),
         ("--demo-folder", "the DOS demo folder of the build", None),
         ("--pc-command", "quorlix-command: run the cases on the emulated PC", "")])


if __name__ == "__main__":
    sys.exit(main())
