# SPDX-License-Identifier: GPL-2.0-or-later
"""The table of DOS service probes: small nasm programs (probes/) that make
DOS calls and log one line per result in PROBE.TXT, run in DOSBox and on the
emulated PC, each log compared with what DOS 5/6 gives.

Each row of a probe's table is (name, DOS's answer) or (name, DOS's answer,
DOSBox's answer) where DOSBox answers otherwise than DOS: the DOSBox case
checks DOSBox's column, the PC case DOS's, so that the table says where the
two references part. A value is four hexadecimal digits, or the carry and AX
("1 0007").
"""

import difflib

from dosbox_harness import CaseFailure, check
from pc_harness import PcFolder

ARENA = [
    ("shrink", "0000"),
    ("walk_ends_in_z", "0001"),
    ("own_block_in_chain", "0001"),
    ("own_type", "004D"),
    ("own_owner_is_psp", "0001"),
    ("own_size", "1000"),
    ("alloc", "0000"),
    ("alloc_type", "004D"),
    ("alloc_owner_is_psp", "0001"),
    ("alloc_size", "0010"),
    ("alloc_too_much", "1 0008"),
    ("alloc_largest", "0000"),
    ("free_largest", "0000"),
    ("hand_freed_reused", "0001"),
    ("free_hand_made", "0000"),
    ("grow_over_freed", "0000"),
    ("grown_size", "0020"),
    ("free_not_a_block", "1 0009"),
    ("resize_not_a_block", "1 0007"),
    # DOSBox takes any header for "M" until a "Z"; DOS checks each one.
    ("alloc_trashed", "1 0007", "1 0008"),
    ("grow_into_trashed", "1 0007", "1 0008"),
    ("free_after_repair", "0000"),
    ("grow_after_repair", "0000"),
    ("walk_after_repair", "0001"),
    # DOSBox keeps the first header's segment in a variable of its own.
    ("alloc_forged_head", "0001", "0000"),
    ("alloc_head_restored", "0000"),
]

CONSOLE = [
    ("teletype_tab", "0008"), ("teletype_tab_row", "000A"),
    ("display_char_tab", "0008"), ("display_char_tab_row", "000A"),
    ("direct_output_tab", "0010"), ("direct_output_tab_row", "000A"),
    ("string_tabs", "0010"), ("string_tabs_row", "000A"),
    ("write_tab", "0009"), ("write_tab_row", "000A"),
    ("tab_at_row_end", "0000"), ("tab_at_row_end_row", "000B"),
    ("input_status", "0000"),
    ("direct_input_zero_flag", "0040"),
    ("direct_input_char", "0000"),
    ("bios_key_zero_flag", "0040"),
    ("bios_extended_key_zero_flag", "0040"),
    ("console_input_status", "0 4400"),
]

KEYRING = [
    ("start", "001E"), ("end", "003E"), ("empty_at_start", "0000"),
    ("stuffed_status_zero_flag", "0000"), ("stuffed_status", "3B00"),
    ("stuffed_read", "3B00"), ("stuffed_read_extended", "2C7A"),
    ("read_out_zero_flag", "0040"),
    ("wrapped_tail", "0020"), ("wrapped_first", "1071"), ("wrapped_second", "1177"),
    ("wrapped_head", "0020"),
    ("emptied_zero_flag", "0040"),
]

LOAD = [
    ("load_only", "0000"),
    ("start_ip", "0100"),
    ("start_sp", "FFFC"),
    ("start_cs_is_ss", "0001"),
    ("code_first_word", "05B8"),
    ("child_parent_is_us", "0001"),
    ("child_tail_count", "0002"),
    # DOS points the child's terminate address at the caller's return.
    ("terminate_address_is_ours", "0001", "0000"),
    # On the stack: AX as the child gets it (both FCB drives valid).
    ("stack_word", "0000", "FFFF"),
    ("current_psp_is_child", "0001"),
    ("child_return_code", "0005"),
    ("current_psp_is_ours_again", "0001"),
    ("overlay_com", "0000"),
    ("overlay_com_word", "05B8"),
    ("overlay_keeps_psp", "0001"),
    ("overlay_exe", "0000"),
    ("overlay_exe_first_byte", "34B8"),
    ("overlay_exe_relocated", "2234"),
    ("overlay_missing", "1 0002"),
    ("load_bad_subfunction", "1 0001", "1 000B"),
]

# On a host folder of DOSBox's, which keeps no attributes and no date set
# with 57h 01h; DOS on a FAT disk keeps both.
FILES = [
    ("set_attributes", "0000"), ("get_attributes", "0 0002", "0 0020"),
    ("set_attributes", "0000"), ("get_attributes", "0 0004", "0 0020"),
    ("set_attributes", "0000"), ("get_attributes", "0 0020"),
    ("set_attributes", "0000"), ("get_attributes", "0 0001", "0 0020"),
    ("set_attributes", "0000"), ("get_attributes", "0 0027", "0 0020"),
    ("set_attributes", "0000"), ("get_attributes", "0 0000", "0 0020"),
    ("open_read_only_to_write", "1 0005", "0 0006"),
    ("set_directory_bit", "1 0005", "0 0202"),
    ("set_volume_bit", "1 0005", "0 0202"),
    ("set_missing", "1 0002", "1 0008"),
    ("rename_directory", "0000"),
    ("renamed_directory", "0 0010", "0 0030"),
    ("old_directory_name", "1 0002"),
    # A host folder has no volume label; DOSBox makes one up ("C_DRIVE").
    ("label_search", "0001", "0000"),
    ("label_attribute", "0000", "0008"),
    ("label_is_a_file", "0000"),
    ("set_date", "0000"),
    ("date_before_close", "1421", None),
    ("time_after_close", "6000", None),
    ("date_after_close", "1421", None),
    # Bit 6: not written since it was opened.
    ("file_information_high", "0040", "0000"),
    ("file_information_drive", "0001"),
    ("file_input_status", "0 44FF"),
    ("file_input_status_at_end", "0 4400"),
    ("file_output_status", "0 44FF"),
    ("file_remote", "0000", "0001"),
    ("file_remote_bit", "0000"),
    ("file_set_information", "1 0001"),
    ("file_control_read", "1 0001"),
    ("console_information_carry", "0000"),
    ("console_information", "80D3"),
    ("console_control_read", "1 0001"),
    ("console_output_status", "0 44FF"),
    ("console_set_raw", "0000"),
    ("console_raw_bit", "0020", "0000"),
    ("console_set_high_byte", "1 000D"),
    ("sharing_retry", "0000"),
    ("drive_removable", "0 0001"),
    ("default_drive_removable", "0 0001"),
    ("missing_drive_removable", "1 000F"),
    ("missing_drive_remote", "1 000F"),
    ("drive_map", "0 4400"),
    ("missing_drive_map", "1 000F"),
    ("drive_control_read", "0001"),
    ("media_id", "0000"),
    ("media_id_level", "0000"),
    ("media_id_fat_type", "0001"),
    ("missing_media_id", "1 000F"),
    ("unknown_block_request", "0001"),
]

# DOSBox's list of lists has no drive parameter blocks, current directory
# structures or file table entries filled in, and LASTDRIVE 1.
LISTS = [
    ("nul_attributes", "8004"),
    ("nul_name", "554E"),
    ("nul_name_end", "2020"),
    ("last_drive", "001A", "0001"),
    ("con_attributes", "8013"),
    ("c_sector_size", "0200", "0000"),
    ("c_path", "3A43", "0000"),
    ("c_path_backslash", "005C", "0000"),
    ("c_flags", "4000", "0012"),
    ("c_root_length", "0002", "CD00"),
    ("c_path_after_cd", "4253", "0000"),
    ("log_references", "0001", "0000"),
    ("log_name", "5250", "0000"),
    ("log_name_8", "5854", "0000"),
    ("log_extension_end", "5458", "0000"),
    ("log_owner_is_us", "0001", "0000"),
]

# program, command tail, the programs and files it needs, its table.
PROBES = {
    "arena": ("ARENA.COM", "", [], ARENA),
    "lists": ("LISTS.COM", "", [], LISTS),
    "console": ("CONSOLE.COM", "", [], CONSOLE),
    "keyring": ("KEYRING.COM", "", [], KEYRING),
    "load": ("LOAD.COM", "", ["LOADEE.COM", "OVERLAY.EXE"], LOAD),
    "file_services": ("FILESVC.COM", " C", [], FILES),
}


def expected_lines(table, on_pc):
    """The log lines the table asks for; None for a line whose answer the
    place does not have (a value of None: not compared there)."""
    lines = []
    for row in table:
        name, value = row[0], row[1]
        if not on_pc and len(row) == 3:
            value = row[2]
        lines.append(None if value is None else f"{name}={value}")
    return lines


def case_probe(folder, name):
    program, tail, extra, table = PROBES[name]
    for needed in [program] + extra:
        folder.add_program(needed)
    folder.run([program + tail])
    got = folder.read("PROBE.TXT").decode("latin-1").split("\r\n")
    got = [line for line in got if line]
    wanted = expected_lines(table, isinstance(folder, PcFolder))
    check(len(got) == len(wanted), f"{program} logged {len(got)} lines, not {len(wanted)}:\n  " +
          "\n  ".join(got))
    compared = [(g, w) for g, w in zip(got, wanted) if w is not None]
    if any(g != w for g, w in compared):
        difference = difflib.unified_diff([w for _, w in compared], [g for g, _ in compared],
                                          "expected", "got", lineterm="")
        raise CaseFailure(f"{program}:\n" + "\n".join(difference))


CASES = {f"probe_{name}": (lambda folder, n=name: case_probe(folder, n)) for name in PROBES}
