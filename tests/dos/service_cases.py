# SPDX-License-Identifier: GPL-2.0-or-later
"""DOS services that programs of others call, through the probes of
probes/: PARSE.COM (parse file name, 29h), FCBS.COM (the FCB file services)
and COUNTRY.COM (country information, the switch character, BREAK, InDOS,
the calls of a DOS without network or long names, INT 2Fh). Each probe writes
a line per call; the case compares them with what DOS 5/6 answers, in DOSBox
and on the emulated PC alike.

Where DOSBox answers otherwise than DOS, the line is a pair (DOS's answer,
DOSBox's): the emulated PC must give the first, DOSBox is held to the
second, so that a change on either side shows. None stands for a line that
one of them does not write.
"""

from dosbox_harness import check
from pc_harness import PcFolder


def hexes(values):
    return " ".join(f"{value:02X}" for value in values)


# Code page 437's capitals of 80h-FFh as DOS's upper-case table has them.
UPPER_HIGH = [0x80, 0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49,
              0x8E, 0x8F, 0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A, 0x9B,
              0x9C, 0x9D, 0x9E, 0x9F, 0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5] + list(range(0xA6, 0x100))
# The collating table: small letters with their capitals, the accented ones
# with their plain capital.
COLLATING = ([c - 0x20 if 0x61 <= c <= 0x7A else c for c in range(0x80)] +
             [ord(c) for c in "CUEAAAACEEEIIIAAEAAOOOUUYOU"] + list(range(0x9B, 0xA0)) +
             [ord(c) for c in "AIOUNN"] + list(range(0xA6, 0x100)))
# DOSBox's tables map nothing.
IDENTITY_HIGH = list(range(0x80, 0x100))
CASE_MAP_BYTES = [0x61, 0x5A, 0x7F, 0x80, 0x81, 0x82, 0x84, 0x86, 0x87, 0x91, 0x94, 0xA0, 0xA4,
                  0xE1, 0xFF]


def capitals(values, table, letters=False):
    """`values` through `table` from 80h up; with `letters`, a-z too."""
    return [table[value - 0x80] if value >= 0x80 else
            value - 0x20 if letters and 0x61 <= value <= 0x7A else value for value in values]


PARSE_LINES = [
    '29 fl=00 "FOO.TXT" al=00 used=07 d=00 [FOO     TXT]',
    '29 fl=00 "  foo.txt" al=00 used=09 d=00 [FOO     TXT]',
    '29 fl=01 "  foo.txt" al=00 used=09 d=00 [FOO     TXT]',
    '29 fl=01 ";foo.txt" al=00 used=08 d=00 [FOO     TXT]',
    '29 fl=00 ";foo.txt" al=00 used=00 d=00 [           ]',
    '29 fl=01 " , foo" al=00 used=01 d=00 [           ]',
    '29 fl=01 ";;foo" al=00 used=01 d=00 [           ]',
    '29 fl=01 ": foo" al=00 used=05 d=00 [FOO        ]',
    '29 fl=00 "c:foo.bar" al=00 used=09 d=03 [FOO     BAR]',
    '29 fl=00 "q:foo.bar" al=FF used=09 d=00 [FOO     BAR]',
    '29 fl=00 "*.*" al=01 used=03 d=00 [???????????]',
    '29 fl=00 "fo*.t?t" al=01 used=07 d=00 [FO??????T?T]',
    '29 fl=00 "longfilename.extension" al=00 used=08 d=00 [LONGFILE   ]',
    '29 fl=0E "foo" al=00 used=03 d=05 [FOO     OLD]',
    # Options 04h and 08h keep a name and an extension the text does not give;
    # DOSBox blanks the name when the text holds none at all.
    ('29 fl=0E "" al=00 used=00 d=05 [OLDNAME OLD]', '29 fl=0E "" al=00 used=00 d=05 [        OLD]'),
    '29 fl=00 "" al=00 used=00 d=00 [           ]',
    '29 fl=02 "" al=00 used=00 d=05 [           ]',
    '29 fl=08 ".txt" al=00 used=04 d=00 [        TXT]',
    '29 fl=04 ".txt" al=00 used=04 d=00 [OLDNAME TXT]',
    '29 fl=00 "a.b.c" al=00 used=03 d=00 [A       B  ]',
    '29 fl=00 "foo bar" al=00 used=03 d=00 [FOO        ]',
    '29 fl=00 "c:" al=00 used=02 d=03 [           ]',
    ('29 fl=06 "c:" al=00 used=02 d=03 [OLDNAME    ]', '29 fl=06 "c:" al=00 used=02 d=03 [           ]'),
    # A backslash ends a name, as every path separator does; DOSBox takes it in.
    ('29 fl=00 "dir\\file.txt" al=00 used=03 d=00 [DIR        ]', '29 fl=00 "dir\\file.txt" al=00 used=0C d=00 [DIR\\FILETXT]'),
    '29 fl=00 "foo+bar" al=00 used=03 d=00 [FOO        ]',
    '29 fl=00 "foo\tx" al=00 used=03 d=00 [FOO        ]',
    '29 fl=00 "z:foo" al=00 used=05 d=1A [FOO        ]',
    '29 fl=00 "*" al=01 used=01 d=00 [????????   ]',
    # A star in the extension is a wildcard too; DOSBox says none.
    ('29 fl=00 "foo.*" al=01 used=05 d=00 [FOO     ???]', '29 fl=00 "foo.*" al=00 used=05 d=00 [FOO     ???]'),
    '29 fl=00 "a|b" al=00 used=01 d=00 [A          ]',
    '29 fl=00 "a<b" al=00 used=01 d=00 [A          ]',
    '29 fl=00 "a"b" al=00 used=01 d=00 [A          ]',
    '29 fl=00 "a[b" al=00 used=01 d=00 [A          ]',
    '29 fl=00 "a]b" al=00 used=01 d=00 [A          ]',
    '29 fl=00 "a/b" al=00 used=01 d=00 [A          ]',
    '29 fl=00 "\xe9t\x82" al=00 used=03 d=00 [\xe9T\x82        ]',
    '29 fl=01 "   " al=00 used=03 d=00 [           ]',
    '29 fl=00 "f?o.*" al=01 used=05 d=00 [F?O     ???]',
    '29 fl=00 "ab*d.x*z" al=01 used=03 d=00 [AB??????   ]',
    '29 fl=00 "." al=00 used=01 d=00 [.          ]',
    '29 fl=00 "c:." al=00 used=03 d=03 [.          ]',
    '29 fl=01 "+foo" al=00 used=04 d=00 [FOO        ]',
    '29 fl=01 "=foo" al=00 used=04 d=00 [FOO        ]',
    '29 fl=01 ".foo" al=00 used=04 d=00 [FOO        ]',
    '29 fl=01 "/foo" al=00 used=00 d=00 [           ]',
    '29 fl=00 "foo." al=00 used=04 d=00 [FOO        ]',
    '29 fl=00 "foo.tx.t" al=00 used=06 d=00 [FOO     TX ]',
    '29 fl=00 "c:*" al=01 used=03 d=03 [????????   ]',
    '29 fl=00 "1:foo" al=FF used=05 d=00 [FOO        ]',
    '29 fl=00 "@:foo" al=FF used=05 d=00 [FOO        ]',
    '29 fl=00 "a\x01b" al=00 used=01 d=00 [A          ]',
    '29 fl=00 "a\x7fb" al=00 used=03 d=00 [A\x7fB        ]',
    '29 fl=00 "ab:cd" al=00 used=02 d=00 [AB         ]',
]

FCBS_LINES = [
    '16 create al=00 d=03 recsize=0080 size=0000',
    '15 write al=00 record=01 size=000A',
    '15 write al=00 record=02 size=0014',
    '15 write al=00 record=03 size=001E',
    '10 close al=00',
    '0F open al=00 d=03 block=0000 recsize=0080 size=001E',
    '14 read al=00 [0123456789]',
    '14 read record 2 al=00 [abcdefghij]',
    '14 read past the end al=01 record=03',
    '21 random read al=00 [ABCDEFGHIJ]',
    # DOSBox leaves CX, the records read, as it was.
    ('27 block read al=01 cx=0002 random=0003 record=03 41 42 43 44 45 46 47 48 49 4A 61 62 63 64 65 66 67 68 69 6A 00 00 00 00', '27 block read al=01 cx=0005 random=0003 record=03 41 42 43 44 45 46 47 48 49 4A 61 62 63 64 65 66 67 68 69 6A 00 00 00 00'),
    '24 set random random=0083',
    '22 random write al=00',
    # DOSBox cuts the file but leaves the FCB's size.
    ('28 block write of none al=00 cx=0000 size=0014', '28 block write of none al=00 cx=0000 size=001E'),
    # A record that would wrap at the area's segment end is refused (AL=02h);
    # DOSBox reads it.
    ('14 read into a wrapping area al=02 record=00', '14 read into a wrapping area al=00 record=01'),
    '10 close al=00',
    '23 size al=00 random=0003',
    '0F open missing al=FF',
    '23 size missing al=FF',
    # DOSBox leaves the size out of a found entry.
    ('11 find al=00 d=03 [A       DAT] attr=00 size=012C', '11 find al=00 d=03 [A       DAT] attr=00 size=0000'),
    ('12 find al=00 d=03 [NEW     DAT] attr=00 size=0014', '12 find al=00 d=03 [NEW     DAT] attr=00 size=0000'),
    '12 find al=FF',
    ('11 extended found [SUB        ] attr=10 header=FF 00 00 00 00 00 10', None),
    # DOSBox renames and deletes no wildcard pattern through an FCB.
    ('17 rename al=00', '17 rename al=FF'),
    '17 rename again al=FF',
    ('13 delete al=00', '13 delete al=FF'),
    '13 delete again al=FF',
    '11 find deleted al=FF',
]

COUNTRY_LINES = [
    '3800 cf=00 ax=0001 bx=0001 info=00 00 24 00 00 00 00 2C 00 2E 00 2D 00 3A 00 00 02 00 | 2C 00 00 00 00 00 00 00 00 00 00 00',
    # DOSBox's case map, upper-case tables and collating table map nothing;
    # its file name table is none (a null pointer and size).
    ("casemap " + hexes(capitals(CASE_MAP_BYTES, UPPER_HIGH)),
     "casemap " + hexes(CASE_MAP_BYTES)),
    # Country 1 is the one DOS has without NLSFUNC: asked for by number, it is
    # there, any other fails with 2; DOSBox refuses both with AX unchanged.
    ('3801 cf=00 ax=0001 bx=0001', '3801 cf=01 ax=3801 bx=0001'),
    ('38FF bx=0001 cf=00 ax=0001', '38FF bx=0001 cf=01 ax=38FF'),
    ('3802 cf=01 ax=0002', '3802 cf=01 ax=3802'),
    '6501 cf=00 ax=6501 cx=0029 info=01 26 00 01 00 B5 01 |00 00 24 00 00 00 00 2C 00 2E 00 2D 00 3A 00 00 02 00 | 2C 00 00 00 00 00 00 00 00 00 00 00',
    ("6502 cf=00 ax=6502 cx=0005 id=02 table=0080:" + hexes(UPPER_HIGH[:40]),
     "6502 cf=00 ax=6502 cx=0005 id=02 table=0080:" + hexes(IDENTITY_HIGH[:40])),
    ("6504 cf=00 ax=6504 cx=0005 id=04 table=0080:" + hexes(UPPER_HIGH[:40]),
     "6504 cf=00 ax=6504 cx=0005 id=04 table=0000:"),
    '6505 cf=00 ax=6505 cx=0005 id=05 table=0016:01 00 FF 00 00 20 02 0E 2E 22 2F 5C 5B 5D 3A 7C 3C 3E 2B 3D 3B 2C',
    "6506 cf=00 ax=6506 cx=0005 id=06 table=0100:" + hexes(range(40)),
    '6507 cf=00 ax=6507 cx=0005 id=07 table=0000:',
    ("upper" + hexes(UPPER_HIGH), "upper" + hexes(IDENTITY_HIGH)),
    ("collate" + hexes(COLLATING), "collate" + hexes(range(0x100))),
    # DOSBox fails with AX unchanged where DOS gives its error code; it has
    # every country, and every code page to switch to.
    ('6501 cx=0004 cf=01 ax=0001', '6501 cx=0004 cf=01 ax=6501'),
    ('6502 cx=0004 cf=01 ax=0001', '6502 cx=0004 cf=01 ax=6502'),
    ('6501 country=0002 cf=01 ax=0002', '6501 country=0002 cf=00 ax=6501'),
    ("6520 " + hexes(capitals(CASE_MAP_BYTES, UPPER_HIGH, True)),
     "6520 " + hexes(capitals(CASE_MAP_BYTES, IDENTITY_HIGH, True))),
    ('6521 cf=00 ax=6521 41 42 9A 43 00 64 65 00', '6521 cf=00 ax=6521 41 42 81 43 00 64 65 00'),
    ('6522 cf=00 ax=6522 41 42 9A 43 00 64 65 00', '6522 cf=00 ax=6522 41 42 81 43 00 64 65 00'),
    '6601 cf=00 ax=6601 bx=01B5 dx=01B5',
    '6602 437 cf=00 ax=6602',
    ('6602 850 cf=01 ax=0002', '6602 850 cf=00 ax=6602'),
    '3700 al=00 dl=2F',
    "3701 '-' al=00 dl=2F",
    '3300 al=00 dl=00',
    '3301 al=01 dl=00',
    '3300 al=00 dl=00',
    '3301 al=01 dl=01',
    '3302 al=02 dl=01',
    '3302 al=02 dl=00',
    '3305 al=05 dl=03',
    '3306 al=06 dl=00',
    '34 indos=00 critical=00',
    'call 7100 cf=01 ax=7100',
    'call 7139 cf=01 ax=7100',
    'call 714E cf=01 ax=7100',
    'call 71A0 cf=01 ax=7100',
    # DOS answers 5E00h (no machine name set, CH=00h) and fails the network
    # calls; DOSBox leaves them as they came.
    ('call 5E00 cf=00 ax=5E00', 'call 5E00 cf=01 ax=5E00'),
    ('call 5E02 cf=01 ax=0001', 'call 5E02 cf=01 ax=5E00'),
    'call 5F02 cf=01 ax=0001',
    'call 5F00 cf=01 ax=0001',
    '2F 1600 al=00',
    '2F 1680 al=80',
    '2F 1A00 al=00',
    '2F 4800 al=00',
    '2F 4A00 al=00',
    '2F AD00 al=00',
    '2F B700 al=00',
]


# NLSMORE.COM's calls, which DOSBox hangs on: what DOS answers, checked on
# the PC only.
NLSMORE_LINES = [
    "6523 cf=00 ax=0001 cf=00 ax=0000 cf=00 ax=0002",  # y, N, x
    "65A0 dl=8E",
    "65A1 cf=00 ax=65A1 41 42 8E 63 00 64 65 00",  # the count stops before "c"
    "65A2 cf=00 ax=65A2 41 42 8E 43 00 64 65 00",  # the NUL stops it
    "6508 cf=01 ax=0001",
    "6503 cf=01 ax=0001",  # no lower-case table on code page 437
    "3307 al=FF",
    "3705 al=FF",
    "5D0A ax=0020 bx=0A03 ch=02",
]


def expected(lines, on_pc):
    """The lines that the system the case runs on must write."""
    wanted = []
    for line in lines:
        if isinstance(line, tuple):
            line = line[0] if on_pc else line[1]
        if line is not None:
            wanted.append(line)
    return wanted


def in_any_order(lines, prefixes):
    """The lines with those that begin with one of `prefixes` sorted, without
    the prefix: a directory's order is the host's in DOSBox."""
    kept, sorted_part = [], []
    for line in lines:
        prefix = next((p for p in prefixes if line.startswith(p)), None)
        if prefix is None:
            kept.append(line)
        else:
            sorted_part.append(line[len(prefix):])
    return kept + sorted(sorted_part)


def run_probe(folder, program, lines, unordered=()):
    folder.add_program(program)
    folder.run([program.encode() + b" > OUT.LOG"])
    got = folder.read("OUT.LOG").decode("latin-1").split("\r\n")
    if got and got[-1] == "":
        got.pop()
    wanted = expected(lines, isinstance(folder, PcFolder))
    got, wanted = in_any_order(got, unordered), in_any_order(wanted, unordered)
    differences = [f"  line {n + 1}: {g!r}, not {w!r}" for n, (g, w) in enumerate(zip(got, wanted))
                   if g != w]
    check(len(got) == len(wanted), f"{program}: {len(got)} lines, not {len(wanted)}:\n" +
          "\n".join(got))
    check(not differences, f"{program}:\n" + "\n".join(differences))


def case_parse(folder):
    run_probe(folder, "PARSE.COM", PARSE_LINES)


def case_fcbs(folder):
    folder.write("A.DAT", b"a" * 300)
    folder.write("B.TXT", b"b")
    (folder.path / "SUB").mkdir()
    run_probe(folder, "FCBS.COM", FCBS_LINES, unordered=("11 find al=00 ", "12 find al=00 "))
    names = {file.name for file in folder.path.iterdir()}
    # The *.DAT files were renamed to *.BAK and deleted (DOSBox keeps them).
    made = {"A.DAT", "NEW.DAT", "A.BAK", "NEW.BAK"} & names
    kept = {"A.DAT", "NEW.DAT"} if not isinstance(folder, PcFolder) else set()
    check(made == kept and {"B.TXT", "SUB"} <= names, f"the folder holds {sorted(names)}")


def case_country(folder):
    run_probe(folder, "COUNTRY.COM", COUNTRY_LINES)


def case_nlsmore(folder):
    run_probe(folder, "NLSMORE.COM", NLSMORE_LINES)


# FCBCOPY.COM, a C program of bcc: a copy through FCBs of 1,300 bytes in
# blocks of 512 one-byte records, then a rename and two deletes.
FCBCOPY_LINES = [
    "parse 0", "parse 0", "open 0", "create 0", "size 1300", "read 0 512", "write 0 512",
    "read 0 512", "write 0 512", "read 0 276", "write 0 276", "target size 1300", "close 0",
    "close 0", "rename 0", "delete 0", "delete again 255", "open deleted 255",
]


def case_fcb_copy(folder):
    data = bytes((i * 7) % 256 for i in range(1300))
    folder.write("SRC.DAT", data)
    run_probe(folder, "FCBCOPY.COM", FCBCOPY_LINES)
    names = {file.name for file in folder.path.iterdir()}
    check("SRC.DAT" not in names and "DST.DAT" not in names, f"the folder holds {sorted(names)}")
    check(folder.read("DST.BAK") == data, "DST.BAK is no copy of SRC.DAT")


PC_ONLY = {"probe_country_calls_dosbox_hangs_on"}

CASES = {
    "bcc_fcb_copy": case_fcb_copy,
    "probe_country_calls_dosbox_hangs_on": case_nlsmore,
    "probe_parse_file_name": case_parse,
    "probe_fcb_files": case_fcbs,
    "probe_country_and_system": case_country,
}
