# SPDX-License-Identifier: GPL-2.0-or-later
"""The emulated PC as the second place the DOS cases run: a case folder like
DOSBox's, whose batch lines are carried out one by one with quorlix-command
(/C and the line), each program on the PC's CPU, so that the cases of the
DOSBox scripts run unchanged with the same expectations.

What the DOSBox batch files do is done here by the harness: "< FILE" is the
program's standard input (its keys), "> FILE" takes what it writes on the
PC's standard output (what the program wrote through DOS, from the trace),
"if errorlevel" lines leave its exit status, and SCRCAP.COM's capture of the
screen at every key read, with the bells before it, is made from the screens
file and the trace. Lines that only DOSBox knows (mounts, drive changes to its images)
make the case fail as not run here.
"""

import re
import subprocess

import dosbox_harness as dosbox
from dosbox_harness import CaseFailure

# The glyph of every byte, as the screens file shows it; a blank is 20h.
GLYPH_BYTES = {dosbox.cp437_to_text(bytes([byte])): byte for byte in range(255, -1, -1)}
GLYPH_BYTES[" "] = 0x20
NORMAL_ATTRIBUTE = 0x07
KEY_READ = re.compile(r"21\.0[78] read_key|21\.3F read_file handle=0000h")
BELL = re.compile(r'(10\.0E teletype_output|21\.02 display_char|21\.06 direct_output) "\\x07"')


STANDARD_OUTPUT = re.compile(r'21\.40 write_file handle=0001h count=[0-9A-F]{4}h "(.*)" done=|'
                             r'21\.0[269] (?:display_char|direct_output|display_string) "(.*)"$')


def unquote(text):
    """A trace's quoted bytes: \\xNN, \\" and \\\\ written out."""
    out, position = bytearray(), 0
    while position < len(text):
        if text[position] == "\\" and text[position + 1] == "x":
            out.append(int(text[position + 2:position + 4], 16))
            position += 4
        elif text[position] == "\\":
            out.append(ord(text[position + 1]))
            position += 2
        else:
            out.append(ord(text[position]))
            position += 1
    return bytes(out)


def standard_output(trace):
    """What a run wrote to standard output through DOS, as its trace shows it."""
    out = bytearray()
    for line in trace:
        found = STANDARD_OUTPUT.match(line)
        if found:
            out += unquote(found.group(1) if found.group(1) is not None else found.group(2))
    return bytes(out)


def folder_path(dos_path):
    """A DOS path on C: as a path in the case folder."""
    return re.sub(r"^[cC]:\\?", "", dos_path).replace("\\", "/")


def capture(screens, trace):
    """SCRCAP.COM's record of a run: B for each bell, S and the screen
    (character and attribute bytes) at each key read, the last screen at
    the end, as DOSBox's READKEY.COM records it."""
    records = bytearray()
    shown = iter(screens)
    for line in trace:
        if BELL.match(line):
            records += dosbox.BELL_RECORD
        elif KEY_READ.match(line) and " -> " in line:
            records += dosbox.SCREEN_RECORD + screen_record(next(shown))
    records += dosbox.SCREEN_RECORD + screen_record(screens[-1])
    return bytes(records)


def screen_record(rows):
    record = bytearray()
    for row in rows:
        for character in row.ljust(dosbox.SCREEN_COLUMNS)[:dosbox.SCREEN_COLUMNS]:
            record += bytes([GLYPH_BYTES.get(character, ord("?")), NORMAL_ATTRIBUTE])
    return bytes(record)


class PcFolder(dosbox.DosFolder):
    """A case folder mounted as C: of the emulated PC."""

    def __init__(self, programs, install_com, command):
        super().__init__(programs, install_com)
        self.command = command

    def run(self, commands, capture_screens=False, mounts=()):
        if mounts:
            raise CaseFailure("the case mounts a DOSBox image: it runs in DOSBox only")
        state = {"code": 0, "qrc": None, "environment": {}, "captured": capture_screens,
                 "directory": ""}
        for command in commands:
            line = command.decode("latin-1") if isinstance(command, bytes) else command
            self.run_line(line.strip(), state)
        (self.path / "DONE.TXT").write_bytes(b"done\r\n")

    def run_line(self, line, state):
        lower = line.lower()
        if lower in ("", "c:", "@echo off", "scrcap.com"):
            return
        directory = re.fullmatch(r"cd (\S+)", line, re.IGNORECASE)
        if directory:
            state["directory"] = directory.group(1).strip("\\")
            return
        if lower.startswith("readkey.com") and state["captured"]:
            return  # the capture's last screen is the end of the screens file
        errorlevel = re.fullmatch(r"if errorlevel (\d+) set qrc=\d+", lower)
        if errorlevel:
            if state["code"] >= int(errorlevel.group(1)):
                state["qrc"] = int(errorlevel.group(1))
            return
        echo = re.fullmatch(r"echo (.*?) ?> ?(\S+)", line, re.IGNORECASE)
        if echo:
            text = echo.group(1).replace("%QRC%", "" if state["qrc"] is None else str(state["qrc"]))
            self.write(echo.group(2), text.encode("latin-1") + b" \r\n")
            return
        setting = re.fullmatch(r"set (\w+)=(.*)", line, re.IGNORECASE)
        if setting:
            name, value = setting.group(1).upper(), setting.group(2)
            if name != "QRC":
                state["environment"][name] = value
            elif not value:
                state["qrc"] = None
            return
        if re.fullmatch(r"[a-z]:", lower) or lower.startswith(("mount ", "imgmount ")):
            raise CaseFailure(f"{line!r} is DOSBox's: the case runs in DOSBox only")
        state["code"] = self.run_program(line, state)

    def run_program(self, line, state):
        """One program line: `NAME ARGS [< IN] [> OUT]`; gives its return code."""
        source = re.search(r"<\s*(\S+)", line)
        target = re.search(r">\s*(\S+)", line)
        text = re.sub(r"\s*[<>]\s*\S+", "", line)
        arguments = [self.command, "--drive", f"C={self.path}", "--display", "stream"]
        for name, value in state["environment"].items():
            arguments += ["--unset-env", name] if value == "" else ["--env", f"{name}={value}"]
        outside = self.path.parent / (self.path.name + ".pc")
        outside.mkdir(exist_ok=True)
        screens, trace = outside / "screens", outside / "trace"
        arguments += ["--trace", str(trace)]
        if state["captured"]:
            arguments += ["--screens", str(screens)]
        given = None
        if state["directory"]:
            # In a directory: the interpreter is given the change, the line
            # and its end as typed lines.
            if source:
                raise CaseFailure("a redirected input in a directory runs in DOSBox only")
            given = f"cd {state['directory']}\r{text}\rexit\r".encode("latin-1")
        else:
            arguments += ["/C", text.encode("latin-1")]
        stdin = open(self.path / folder_path(source.group(1)), "rb") if source else subprocess.DEVNULL
        try:
            result = subprocess.run(arguments, input=given,
                                    stdin=stdin if given is None else None,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    timeout=dosbox.DOSBOX_TIMEOUT, check=False)
        finally:
            if source:
                stdin.close()
        lines = trace.read_text("latin-1").splitlines()
        if target:
            # The interpreter's own output goes there too, as DOS redirects it.
            self.write(folder_path(target.group(1)), standard_output(lines))
        if state["captured"]:
            shown = dosbox.parse_screens_log(screens.read_text(encoding="utf-8"))
            self.write("SCREENS.BIN", capture(shown, lines))
        return result.returncode

    def close(self):
        super().close()
        outside = self.path.parent / (self.path.name + ".pc")
        if outside.is_dir():
            for file in outside.iterdir():
                file.unlink()
            outside.rmdir()
