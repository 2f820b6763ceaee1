# SPDX-License-Identifier: GPL-2.0-or-later
"""DOSBox cases of the installer's runtime on DOS: the file commands through
FILECMD.COM, the command runner through RUNNER.COM with CHILD.COM as the
program it starts. Both probes log every file, drive and program service they
make (see recording_dos.hpp); the cases compare those logs line by line.

Files with DOS attributes live on a FAT floppy image made with mtools
(Debian package mtools), since DOSBox keeps no hidden or read-only attribute
on a mounted host folder.
"""

import difflib

from dosbox_harness import CaseFailure, check, mtools

FOUND = "20"  # the attribute byte DOSBox reports for an ordinary file
FOLDER_DRIVE = "D"
IMAGE_DRIVE = "A"


def log_blocks(text):
    """The probe log as a list of blocks, one per run: the header line
    ("> ...") and the lines up to the next header."""
    blocks = []
    for line in text.split("\r\n"):
        if line.startswith("> "):
            blocks.append([line])
        elif line:
            blocks[-1].append(line)
    return blocks


def compare_blocks(got, wanted, what):
    check(len(got) == len(wanted), f"{what}: {len(got)} runs logged, not {len(wanted)}:\n" +
            "\n".join("\n".join(block) for block in got))
    for got_block, wanted_block in zip(got, wanted):
        if got_block != wanted_block:
            difference = difflib.unified_diff(wanted_block, got_block, "expected", "DOSBox",
                                                lineterm="")
            raise CaseFailure(f"{what}, {wanted_block[0]}:\n" + "\n".join(difference))


def run_probe(folder, program, setup, runs, log_name):
    """Runs `program` once for each argument text of `runs` after the batch
    lines `setup`; gives the log's blocks."""
    folder.add_program(program)
    commands = list(setup) + [b"C:\\" + program.encode() + b" " + run for run in runs]
    folder.run(commands + ["c:", "cd \\"])
    return log_blocks(folder.read(log_name).decode("latin-1"))


# A FAT image -----------------------------------------------------------------

def make_image(folder, entries):
    """A 1.44 MB FAT floppy image DISK.IMG in the case folder. `entries`:
    (DOS path, content or None for a directory, mattrib flags or "")."""
    image = str(folder.path / "DISK.IMG")
    mtools("mformat", "-i", image, "-C", "-f", "1440", "::")
    source = folder.path / "image-file"
    for path, content, flags in entries:
        target = "::/" + path.replace("\\", "/")
        if content is None:
            mtools("mmd", "-i", image, target)
        else:
            source.write_bytes(content)
            mtools("mcopy", "-i", image, str(source), target)
        for flag in flags.split():
            mtools("mattrib", "-i", image, flag, target)
    source.unlink()
    return image


def image_names(image, directory):
    """The names in a directory of the image, hidden and system ones too."""
    listing = mtools("mdir", "-i", image, "-a", "-b", "::/" + directory.replace("\\", "/"))
    return sorted(line.rstrip("/").rsplit("/", 1)[-1].upper() for line in listing.splitlines()
                  if line.strip() and not line.rstrip().endswith(("/.", "/..")))


def make_tree(root, entries):
    """The same entries as host files under `root` (attributes left out)."""
    for path, content, _ in entries:
        target = root / path.replace("\\", "/")
        if content is None:
            target.mkdir(parents=True)
        else:
            target.write_bytes(content)


def mount_tree(folder, entries):
    """Batch lines that mount a host folder of `entries` as D:."""
    tree = folder.path / "TREE"
    tree.mkdir()
    make_tree(tree, entries)
    return [f'mount {FOLDER_DRIVE.lower()} "{tree}"', f"{FOLDER_DRIVE}:"], tree


def mount_image(folder, entries):
    image = make_image(folder, entries)
    return [f"imgmount {IMAGE_DRIVE.lower()} DISK.IMG -t floppy", f"{IMAGE_DRIVE}:"], image


# Pattern search --------------------------------------------------------------

# The current directory CUR of the search table and the root around it. The
# hidden file exists only on the image.
SEARCH_TREE = [
    ("ROOT1.TXT", b"1", ""), ("ROOT2.DOC", b"2", ""), ("CUR", None, ""),
    ("CUR\\A.TXT", b"a", ""), ("CUR\\B.TXT", b"b", ""), ("CUR\\README", b"r", ""),
    ("CUR\\SUB", None, ""), ("CUR\\SUB\\X.DAT", b"x", ""), ("CUR\\SUB\\Y.DAT", b"y", ""),
    ("CUR\\D.X", None, ""), ("CUR\\D.X\\IN.DX", b"i", ""),
]
HIDDEN_FILE = ("CUR\\HID.TXT", b"h", "+h")

# pattern, the texts searched, the full paths given, the name position.
# "{d}" stands for the drive's letter.
SEARCH_TABLE = [
    ("*.TXT", ["*.TXT"], ["A.TXT", "B.TXT"], 0),
    ("A.TXT", ["A.TXT"], ["A.TXT"], 0),
    ("SUB\\*.*", ["SUB\\*.*"], ["SUB\\X.DAT", "SUB\\Y.DAT"], 4),
    ("SUB\\X.DAT", ["SUB\\X.DAT"], ["SUB\\X.DAT"], 4),
    ("SUB\\", ["SUB\\*.*"], ["SUB\\X.DAT", "SUB\\Y.DAT"], 4),
    ("SUB", ["SUB", "SUB\\*.*"], ["SUB\\X.DAT", "SUB\\Y.DAT"], 4),
    ("D.X", ["D.X", "D.X\\*.*"], ["D.X\\IN.DX"], 4),
    ("\\", ["\\*.*"], ["\\ROOT1.TXT", "\\ROOT2.DOC"], 1),
    ("{d}:*.TXT", ["{d}:*.TXT"], ["{d}:A.TXT", "{d}:B.TXT"], 2),
    ("{d}:", ["{d}:", "{d}:\\*.*"], ["{d}:\\ROOT1.TXT", "{d}:\\ROOT2.DOC"], 3),
    ("", ["", "\\*.*"], ["\\ROOT1.TXT", "\\ROOT2.DOC"], 1),
    ("..\\*.TXT", ["..\\*.TXT"], ["..\\ROOT1.TXT"], 3),
    ("NOPE.TXT", ["NOPE.TXT", "NOPE.TXT\\*.*"], [], 0),
    ("NOPE*", ["NOPE*"], [], 0),
    ("ZZ?", ["ZZ?"], [], 0),
]


def expected_search(pattern, texts, paths, position):
    """The log of FILECMD find: each search made afresh with the transfer area
    set first, each match with its full path and name position, and the last
    match (or the last text searched) left in path_buffer."""
    lines = [f"> find [{pattern}] []", "1A transfer_area"]
    for text in texts[:-1]:
        lines.append(f"4E [{text}] 00 -> none")
    if not paths:
        return lines + [f"4E [{texts[-1]}] 00 -> none", f"end [{texts[-1]}]"]
    lines.append(f"4E [{texts[-1]}] 00 -> [{paths[0][position:]}] {FOUND}")
    lines.append(f"match [{paths[0]}] {position}")
    for path in paths[1:]:
        lines += ["1A transfer_area", f"4F -> [{path[position:]}] {FOUND}",
                  f"match [{path}] {position}"]
    return lines + ["1A transfer_area", "4F -> none", f"end [{paths[-1]}]"]


def argument(text):
    return b'""' if text == "" else text.encode("latin-1")


def case_search_table(folder, on_image):
    if on_image:
        setup, _ = mount_image(folder, SEARCH_TREE + [HIDDEN_FILE])
        drive = IMAGE_DRIVE
    else:
        setup, _ = mount_tree(folder, SEARCH_TREE)
        drive = FOLDER_DRIVE
    rows = [(p.format(d=drive), [t.format(d=drive) for t in texts],
             [path.format(d=drive) for path in paths], position)
            for p, texts, paths, position in SEARCH_TABLE]
    got = run_probe(folder, "FILECMD.COM", setup + ["cd CUR"],
                    [b"find " + argument(row[0]) for row in rows], "FILECMD.LOG")
    compare_blocks(got, [expected_search(*row) for row in rows], "search table")


# Delete ----------------------------------------------------------------------

DELETE_TREE = [
    ("SUB", None, ""), ("SUB\\X.DAT", b"x", ""), ("SUB\\Y.DAT", b"y", ""),
    ("A.DAT", b"a", ""), ("B.DAT", b"b", "+r"), ("C.DAT", b"c", ""), ("KEEP.TXT", b"k", ""),
]
DELETE_IMAGE_TREE = DELETE_TREE + [
    ("SUB\\HID.SYS", b"h", "+h +s"), ("SUB\\SYSTEM.SYS", b"s", "+s"), ("SUB\\HIDDEN", b"h", "+h"),
]
DELETE_RUNS = [b"delete SUB", b"delete *.DAT", b"delete go-qrx.exe"]


def expected_deletes(read_only_attribute):
    return [
        ["> delete [SUB] []", "1A transfer_area", "4E [SUB] 00 -> none",
         f"4E [SUB\\*.*] 00 -> [X.DAT] {FOUND}", "41 [SUB\\X.DAT] -> ok",
         "1A transfer_area", f"4F -> [Y.DAT] {FOUND}", "41 [SUB\\Y.DAT] -> ok",
         "1A transfer_area", "4F -> none"],
        ["> delete [*.DAT] []", "1A transfer_area", f"4E [*.DAT] 00 -> [A.DAT] {FOUND}",
         "41 [A.DAT] -> ok", "1A transfer_area", f"4F -> [B.DAT] {read_only_attribute}",
         "41 [B.DAT] -> DOS's answer", "1A transfer_area", f"4F -> [C.DAT] {FOUND}",
         "41 [C.DAT] -> ok", "1A transfer_area", "4F -> none"],
        ["> delete [go-qrx.exe] []", "1A transfer_area", "4E [go-qrx.exe] 00 -> none",
         "4E [go-qrx.exe\\*.*] 00 -> none"],
    ]


def deletes_made(got):
    """The logs with DOS's answer to the delete of B.DAT set aside, and that
    answer. B.DAT is read-only on the image (DOSBox keeps no attributes on a
    host folder), and DOSBox deletes read-only files where DOS refuses them;
    what is checked of our side is that C.DAT is deleted all the same."""
    answers = []
    for block in got:
        for index, line in enumerate(block):
            if line.startswith("41 [B.DAT] -> "):
                answers.append(line.rsplit(" ", 1)[-1])
                block[index] = "41 [B.DAT] -> DOS's answer"
    check(len(answers) == 1 and answers[0] in ("ok", "refused"),
            f"answers to the delete of B.DAT: {answers}")
    return answers[0]


def case_delete_folder(folder):
    setup, tree = mount_tree(folder, DELETE_TREE)
    got = run_probe(folder, "FILECMD.COM", setup, DELETE_RUNS, "FILECMD.LOG")
    answer = deletes_made(got)
    compare_blocks(got, expected_deletes(FOUND), "delete on a folder")
    left = sorted(path.name for path in tree.iterdir())
    wanted = ["KEEP.TXT", "SUB"] + (["B.DAT"] if answer == "refused" else [])
    check(left == sorted(wanted), f"left in the folder: {left}")
    check(list((tree / "SUB").iterdir()) == [], "SUB still holds files")
    check((tree / "KEEP.TXT").read_bytes() == b"k", "KEEP.TXT changed")


def case_delete_image(folder):
    setup, image = mount_image(folder, DELETE_IMAGE_TREE)
    got = run_probe(folder, "FILECMD.COM", setup, DELETE_RUNS, "FILECMD.LOG")
    answer = deletes_made(got)
    # The search gives the read-only file with its attribute: 21h.
    compare_blocks(got, expected_deletes("21"), "delete on a FAT image")
    wanted = ["KEEP.TXT", "SUB"] + (["B.DAT"] if answer == "refused" else [])
    left = image_names(image, "")
    check(left == sorted(wanted), f"left in the root: {left}")
    left = image_names(image, "SUB")
    check(left == ["HID.SYS", "HIDDEN", "SYSTEM.SYS"],
            f"left in SUB: {left} (its hidden and system files must stay)")


# Rename ----------------------------------------------------------------------

RENAME_TREE = [
    ("MOVE", None, ""), ("MOVE\\A.TXT", b"a", ""), ("MOVE\\B.TXT", b"b", ""),
    ("MOVE\\SUB", None, ""),
    ("KEEP", None, ""), ("KEEP\\VORTALIN.095", b"shipped", ""),
    ("KEEP\\VORTALIN.EXE", b"existing", ""),
    ("SHIP", None, ""), ("SHIP\\VORTALIN.095", b"shipped", ""),
    ("NONE", None, ""),
]


def probe_lines(target, found):
    """The directory probe of one build_rename_target, the transfer address
    saved before it and set again after it."""
    return ["2F transfer_area", "1A probe_area", f"4E [{target}] 10 -> {found}",
            "1A transfer_area"]


RENAME_RUNS = [
    # Two matches moved into a directory, the probe made for each.
    (b"cd \\MOVE", b"rename *.TXT SUB",
     ["> rename [*.TXT] [SUB]", "1A transfer_area", f"4E [*.TXT] 00 -> [A.TXT] {FOUND}",
      *probe_lines("SUB", "[SUB] 10"), "56 [A.TXT] [SUB\\A.TXT] -> ok",
      "1A transfer_area", f"4F -> [B.TXT] {FOUND}",
      *probe_lines("SUB", "[SUB] 10"), "56 [B.TXT] [SUB\\B.TXT] -> ok",
      "1A transfer_area", "4F -> none"]),
    # The target exists: DOS refuses, both files stay.
    (b"cd \\KEEP", b"rename vortalin.095 vortalin.exe",
     ["> rename [vortalin.095] [vortalin.exe]", "1A transfer_area",
      f"4E [vortalin.095] 00 -> [VORTALIN.095] {FOUND}",
      *probe_lines("vortalin.exe", f"[VORTALIN.EXE] {FOUND}"),
      "56 [VORTALIN.095] [vortalin.exe] -> refused", "1A transfer_area", "4F -> none"]),
    # The installation's own rename.
    (b"cd \\SHIP", b"rename vortalin.095 vortalin.exe",
     ["> rename [vortalin.095] [vortalin.exe]", "1A transfer_area",
      f"4E [vortalin.095] 00 -> [VORTALIN.095] {FOUND}",
      *probe_lines("vortalin.exe", "none"),
      "56 [VORTALIN.095] [vortalin.exe] -> ok", "1A transfer_area", "4F -> none"]),
    # No match: the two searches and nothing else, no probe.
    (b"cd \\NONE", b"rename vortalin.095 vortalin.exe",
     ["> rename [vortalin.095] [vortalin.exe]", "1A transfer_area",
      "4E [vortalin.095] 00 -> none", "4E [vortalin.095\\*.*] 00 -> none"]),
]

# build_rename_target alone in MOVE, where SUB is a directory: target,
# source, the directory probe's answer, the new name.
TARGET_TABLE = [
    ("SUB", "X.DAT", "[SUB] 10", "SUB\\X.DAT"),
    ("SUB", "ABC", "[SUB] 10", "SUB\\ABC."),
    (f"{FOLDER_DRIVE}:\\MOVE\\SUB", "X.DAT", "[SUB] 10", f"{FOLDER_DRIVE}:\\MOVE\\SUB\\X.DAT"),
    ("SUB\\", "X.DAT", "none", "SUB\\X.DAT"),
    ("NEW", "A.TXT", "none", "NEW"),
    ("A.TXT", "B.TXT", f"[A.TXT] {FOUND}", "A.TXT"),
]


def expected_target(target, source, found, new_name):
    return [f"> target [{target}] [{source}]", *probe_lines(target, found),
            f"old path_buffer new [{new_name}]", "transfer address kept"]


def case_rename_folder(folder):
    setup, tree = mount_tree(folder, RENAME_TREE)
    folder.add_program("FILECMD.COM")
    commands = list(setup)
    for directory, run, _ in RENAME_RUNS:
        commands += [directory, b"C:\\FILECMD.COM " + run]
    # The target table runs after the renames, in MOVE with A.TXT moved out:
    # put one A.TXT back for the probe that finds an ordinary file.
    commands += [b"cd \\MOVE", b"echo a> A.TXT"]
    commands += [b"C:\\FILECMD.COM target " + argument(target) + b" " + source.encode()
                 for target, source, _, _ in TARGET_TABLE]
    folder.run(commands + ["c:", "cd \\"])
    got = log_blocks(folder.read("FILECMD.LOG").decode("latin-1"))
    wanted = [lines for _, _, lines in RENAME_RUNS] + [expected_target(*row)
                                                       for row in TARGET_TABLE]
    compare_blocks(got, wanted, "rename")

    def contents(directory):
        return {path.name.upper(): path.read_bytes() for path in (tree / directory).iterdir()
                if path.is_file()}

    check(contents("MOVE/SUB") == {"A.TXT": b"a", "B.TXT": b"b"},
            f"MOVE\\SUB holds {contents('MOVE/SUB')}")
    check(contents("KEEP") == {"VORTALIN.095": b"shipped", "VORTALIN.EXE": b"existing"},
            f"KEEP holds {contents('KEEP')}")
    check(contents("SHIP") == {"VORTALIN.EXE": b"shipped"}, f"SHIP holds {contents('SHIP')}")
    check(contents("NONE") == {}, f"NONE holds {contents('NONE')}")


# Command runner ----------------------------------------------------------------

BLANK_FCB = "[<00>           ] rest zero"
UNTOUCHED_FCB = "[" + "<00>" * 12 + "] rest zero"


def runner_block(name, tail, attempts, path_buffer, transfer, status="{word}",
                 fcbs=(BLANK_FCB, BLANK_FCB), drive="02", last="ran"):
    """The log of one RUNNER.COM run: the load attempts in order (the last
    one with the outcome `last`), the return code word read after them, and
    what the runner left. "{word}" stands for the word that 4Dh gave."""
    lines = [f"> [{name}] [{tail}<0D>]"]
    lines += [f"4B [{path}] -> not loaded" for path in attempts[:-1]]
    lines += [f"4B [{attempts[-1]}] -> {last}", "4D -> {word}"]
    return lines + [f"status {status}", f"path_buffer [{path_buffer}]",
                    f"transfer_area [{transfer}]", f"fcb1 {fcbs[0]} fcb2 {fcbs[1]}",
                    f"drive {drive}"]


def drive_change_block(name, tail, drive_number, drive):
    """A drive change: one select-drive call and nothing else touched."""
    return [f"> [{name}] [{tail}<0D>]", f"0E {drive_number}", "status BEEF", "path_buffer []",
            f"transfer_area [<00>{tail}<0D>]", f"fcb1 {UNTOUCHED_FCB} fcb2 {UNTOUCHED_FCB}",
            f"drive {drive}"]


def fill_words(got, wanted):
    """`wanted` with "{word}" replaced by the word that 4Dh gave in the same
    run, and "*" at a line's end matching whatever follows in that line."""
    filled = []
    for got_block, wanted_block in zip(got, wanted):
        words = [line[len("4D -> "):] for line in got_block if line.startswith("4D -> ")]
        word = words[0] if words else "(no 4D)"
        block = []
        for index, line in enumerate(wanted_block):
            line = line.replace("{word}", word)
            if line.endswith("*") and index < len(got_block) and \
                    got_block[index].startswith(line[:-1]):
                line = got_block[index]
            block.append(line)
        filled.append(block)
    return filled + wanted[len(filled):]


def child_line(path, count, tail, fcb1="<00>           ", fcb2="<00>           "):
    return (f"child [{path}] tail {count} [{tail}<0D>] fcb1 [{fcb1}<00><00><00><00>] "
            f"fcb2 [{fcb2}<00><00><00><00>]")


def run_runner(folder, commands, wanted_runs, wanted_children):
    """Runs the batch lines `commands` (RUNNER.COM runs among them) with
    CHILD.COM at hand; compares RUNNER.LOG and CHILD.LOG."""
    folder.add_program("RUNNER.COM")
    folder.add_program("CHILD.COM")
    folder.run(list(commands) + ["c:", "cd \\"])
    got = log_blocks(folder.read("RUNNER.LOG").decode("latin-1"))
    compare_blocks(got, fill_words(got, wanted_runs), "command runner")
    children = []
    if (folder.path / "CHILD.LOG").exists():
        text = folder.read("CHILD.LOG").decode("latin-1")
        children = [line for line in text.split("\r\n") if line]
    check(children == wanted_children, "the children recorded:\n  " + "\n  ".join(children) +
            "\nnot:\n  " + "\n  ".join(wanted_children))


def place_child(folder, *paths):
    child = (folder.programs / "CHILD.COM").read_bytes()
    for path in paths:
        target = folder.path / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(child)


def runner(name, tail):
    """A batch line that runs RUNNER.COM with a name and a quoted tail text."""
    return b"C:\\RUNNER.COM " + name + b' "' + tail + b'"'


def case_runner_installation_commands(folder):
    # The installation's three commands, from the current directory C:\W and
    # along DOSBox's PATH=Z:\ to its interpreter.
    place_child(folder, "W/VORTALIN.EXE", "W/QRXSETUP.COM")
    commands = ["cd W", runner(b"vortalin", b" qrxsetup.exe "),
                runner(b"qrxsetup", b" \xff "), runner(b"dir/w", b" ") + b" > C:\\DIR.TXT"]
    wanted = [
        runner_block("vortalin", " qrxsetup.exe ", ["vortalin.com", "vortalin.exe"], "vortalin",
                     "<0D> qrxsetup.exe<0D><0D>", status="000D",
                     fcbs=("[<00>QRXSETUPEXE] rest zero", BLANK_FCB)),
        runner_block("qrxsetup", " <FF> ", ["qrxsetup.com"], "qrxsetup.com",
                     "<02> <FF><0D><0D>", status="0002",
                     fcbs=("[<00><FF>          ] rest zero", BLANK_FCB)),
        runner_block("dir/w", " ", ["dir/w.com", "dir/w.exe", "Z:\\dir/w.com", "Z:\\dir/w.exe",
                                    "Z:\\COMMAND.COM"], "<09>/C dir/w <0D><0D>", "<00><0D><0D>"),
    ]
    children = [child_line("C:\\W\\VORTALIN.EXE", "0D", " qrxsetup.exe", "<00>QRXSETUPEXE"),
                child_line("C:\\W\\QRXSETUP.COM", "02", " <FF>", "<00><FF>          ")]
    run_runner(folder, commands, wanted, children)
    listing = folder.read("DIR.TXT").decode("latin-1").splitlines()
    check(any("C:\\W" in line for line in listing), f"no header of C:\\W in {listing}")
    # The wide form: several names on one line.
    check(any("VORTALIN.EXE" in line and "QRXSETUP.COM" in line for line in listing),
            f"DOSBox's interpreter did not give the wide listing: {listing}")


def case_runner_path(folder):
    place_child(folder, "BIN1/VORTALIN.COM", "BIN2/VORTALIN.EXE", "D.X/VORTALIN.COM")
    for directory in ("W", "NONE"):
        (folder.path / directory).mkdir()
    blank = (b"vortalin", b" ")
    nothing = (b"nothing", b" ")
    commands = [
        "cd W",
        "set PATH=C:\\NONE;C:\\BIN1\\", runner(*blank),
        "set PATH=C:\\NONE\\;C:\\BIN2", runner(*blank),
        "set PATH=C:\\D.X;C:\\BIN1", runner(*blank),
        "set PATH=;C:\\NONE;;", runner(*nothing) + b" > C:\\NOTHING.TXT",
        "set PATH=", runner(*nothing),
    ]
    here = ["vortalin.com", "vortalin.exe"]
    none_dir = ["C:\\NONE\\vortalin.com", "C:\\NONE\\vortalin.exe"]
    wanted = [
        runner_block("vortalin", " ", here + none_dir + ["C:\\BIN1\\vortalin.com"],
                     "C:\\BIN1\\vortalin.com", "<00><0D><0D>", status="0000"),
        runner_block("vortalin", " ", here + none_dir + ["C:\\BIN2\\vortalin.com",
                                                         "C:\\BIN2\\vortalin.exe"],
                     "C:\\BIN2\\vortalin", "<00><0D><0D>", status="0000"),
        # A dot in the entry: the bare name, once, and no program of that name.
        runner_block("vortalin", " ", here + ["C:\\D.X\\vortalin", "C:\\BIN1\\vortalin.com"],
                     "C:\\BIN1\\vortalin.com", "<00><0D><0D>", status="0000"),
        # The leading and the doubled semicolon try the root; the last adds nothing.
        runner_block("nothing", " ", ["nothing.com", "nothing.exe", "\\nothing.com",
                                      "\\nothing.exe", "C:\\NONE\\nothing.com",
                                      "C:\\NONE\\nothing.exe", "\\nothing.com",
                                      "\\nothing.exe", "Z:\\COMMAND.COM"],
                     "<0B>/C nothing <0D><0D>", "<00><0D><0D>"),
        # Without PATH the interpreter follows the current directory.
        runner_block("nothing", " ", ["nothing.com", "nothing.exe", "Z:\\COMMAND.COM"],
                     "<0B>/C nothing <0D><0D>", "<00><0D><0D>"),
    ]
    children = [child_line("C:\\BIN1\\VORTALIN.COM", "00", ""),
                child_line("C:\\BIN2\\VORTALIN.EXE", "00", ""),
                child_line("C:\\BIN1\\VORTALIN.COM", "00", "")]
    run_runner(folder, commands, wanted, children)
    # DOSBox's interpreter got the command and answered with its own message.
    answer = folder.read("NOTHING.TXT").decode("latin-1")
    check("nothing" in answer, f"the interpreter answered {answer!r}")


def case_runner_comspec(folder):
    dir_w = (b"dir/w", b" ")
    commands = [
        "set PATH=",
        "set COMSPEC=Z:\\COMMAND.COM /E:512", runner(*dir_w) + b" > C:\\DIR1.TXT",
        "set COMSPEC=Z:/COMMAND.COM", runner(*dir_w) + b" > C:\\DIR2.TXT",
        "set COMSPEC=", runner(*dir_w) + b" > C:\\DIR3.TXT",
        "set COMSPEC=Z:\\COMMAND.COM", runner(b"nothing", b" a  b   ") + b" > C:\\NOTHING.TXT",
    ]
    dir_attempts = ["dir/w.com", "dir/w.exe"]
    dir_tail = "<09>/C dir/w <0D><0D>"
    wanted = [
        # The path alone, without its switches.
        runner_block("dir/w", " ", dir_attempts + ["Z:\\COMMAND.COM"], dir_tail, "<00><0D><0D>"),
        # A path written with a slash is cut at it.
        runner_block("dir/w", " ", dir_attempts + ["Z:"], dir_tail, "<00><0D><0D>",
                     last="not loaded"),
        # No COMSPEC: the attempt fails, the status word still takes 4Dh's word.
        runner_block("dir/w", " ", dir_attempts + [""], dir_tail, "<00><0D><0D>",
                     last="not loaded"),
        # Inner blanks kept, trailing ones turned into CRs; two blanks between
        # the name and "a" in the interpreter's tail.
        runner_block("nothing", " a  b   ", ["nothing.com", "nothing.exe", "Z:\\COMMAND.COM"],
                     "<10>/C nothing  a  b<0D><0D><0D><0D>", "<05> a  b<0D><0D><0D><0D>",
                     fcbs=("[<00>A          ] rest zero", "[<00>B          ] rest zero")),
    ]
    run_runner(folder, commands, wanted, [])
    listing = folder.read("DIR1.TXT").decode("latin-1")
    check("RUNNER.COM" in listing, f"no listing through Z:\\COMMAND.COM /E:512: {listing!r}")
    for name in ("DIR2.TXT", "DIR3.TXT"):
        check(folder.read(name).strip() == b"", f"{name} holds output: no interpreter may run")


def case_runner_drive_change(folder):
    place_child(folder, "DD/VORTALIN.COM")
    commands = [
        f'mount d "{folder.path / "DD"}"',
        runner(b"d:", b" x "), "c:",
        runner(b"D:", b" x "), "c:",
        runner(b"b:", b" "), "c:",
        runner(b"d:vortalin", b" "),
    ]
    wanted = [
        drive_change_block("d:", " x ", "03", "03"),
        drive_change_block("D:", " x ", "03", "03"),
        # DOS's answer to a drive that may not be there is its own.
        drive_change_block("b:", " ", "01", "*"),
        # A letter, a colon and more: a program name, found on D:.
        runner_block("d:vortalin", " ", ["d:vortalin.com"], "d:vortalin.com", "<00><0D><0D>",
                     status="0000", drive="02"),
    ]
    run_runner(folder, commands, wanted, [child_line("D:\\VORTALIN.COM", "00", "")])


CASES = {
    "filecmd_search_table_folder": lambda folder: case_search_table(folder, on_image=False),
    "filecmd_search_table_image": lambda folder: case_search_table(folder, on_image=True),
    "filecmd_delete_folder": case_delete_folder,
    "filecmd_delete_image": case_delete_image,
    "filecmd_rename_folder": case_rename_folder,
    "runner_installation_commands": case_runner_installation_commands,
    "runner_path": case_runner_path,
    "runner_comspec": case_runner_comspec,
    "runner_drive_change": case_runner_drive_change,
}
