; SPDX-License-Identifier: GPL-2.0-or-later
; FILES.COM DRIVE: file services on the drive whose letter is the first
; byte of the command tail (as " A"): attributes set and read back (43h),
; a directory renamed (56h), the volume label search (4Eh with 08h), a date
; set with 57h 01h and a write after it, and IOCTL (44h) on a file, the
; console and the drive.
%include "probe.inc"

        PROBE_START
        mov al, [82h]
        mov [name_file], al
        mov [name_dir], al
        mov [name_dir2], al
        mov [name_moved], al
        mov [name_pattern], al
        mov [name_dated], al
        sub al, 'A' - 1
        mov [drive], al

        ; A file, given each attribute and read back.
        mov ah, 3Ch
        xor cx, cx
        mov dx, name_file
        int 21h
        mov bx, ax
        mov ah, 3Eh
        int 21h
        mov si, attributes
.attribute:
        lodsb
        cmp al, 0FFh
        je .attributes_done
        movzx cx, al
        mov ax, 4301h
        mov dx, name_file
        int 21h
        CARRY "set_attributes"
        mov ax, 4300h
        int 21h
        RESULT "get_attributes"
        jmp .attribute
.attributes_done:
        ; Read-only: not opened to write; then writable again.
        mov ax, 4301h
        mov cx, 1
        int 21h
        mov ax, 3D01h
        int 21h
        RESULT "open_read_only_to_write"
        mov ax, 4301h
        xor cx, cx
        int 21h
        ; The directory and volume bits are not set by 43h 01h.
        mov ax, 4301h
        mov cx, 10h
        int 21h
        RESULT "set_directory_bit"
        mov ax, 4301h
        mov cx, 08h
        int 21h
        RESULT "set_volume_bit"
        mov ax, 4301h
        mov cx, 0
        mov dx, name_missing
        int 21h
        RESULT "set_missing"

        ; A directory renamed, then moved into another: DOS renames a
        ; directory in place only.
        mov ah, 39h
        mov dx, name_dir
        int 21h
        mov ah, 56h
        mov dx, name_dir
        mov di, name_dir2
        int 21h
        CARRY "rename_directory"
        mov ax, 4300h
        mov dx, name_dir2
        int 21h
        RESULT "renamed_directory"
        mov ax, 4300h
        mov dx, name_dir
        int 21h
        RESULT "old_directory_name"

        ; Attribute 08h finds the volume label only, or nothing.
        mov ah, 1Ah
        mov dx, dta
        int 21h
        mov ah, 4Eh
        mov cx, 08h
        mov dx, name_pattern
        int 21h
        CARRY "label_search"
        movzx ax, byte [dta + 15h]
        NOTE "label_attribute", ax
        mov al, [dta + 1Eh]
        cmp al, 'F'
        sete al
        movzx ax, al
        NOTE "label_is_a_file", ax

        ; A date set after a write and before more: kept at the close.
        mov ah, 3Ch
        xor cx, cx
        mov dx, name_dated
        int 21h
        mov [handle], ax
        mov bx, ax
        mov ah, 40h
        mov cx, 3
        mov dx, name_file
        int 21h
        mov ax, 5701h
        mov cx, 6000h           ; 12:00:00
        mov dx, 1421h           ; 1 January 1990
        int 21h
        CARRY "set_date"
        mov ah, 40h
        mov cx, 3
        mov dx, name_file
        int 21h
        mov ax, 5700h
        int 21h
        NOTE "date_before_close", dx
        mov ah, 3Eh
        int 21h
        mov ax, 3D00h
        mov dx, name_dated
        int 21h
        mov bx, ax
        mov ax, 5700h
        int 21h
        NOTE "time_after_close", cx
        NOTE "date_after_close", dx

        ; IOCTL on the open file, on the console, on the drive.
        mov ax, 4400h
        int 21h
        mov al, [drive]
        dec al
        movzx cx, al
        mov ax, dx
        and ax, 0FFC0h
        NOTE "file_information_high", ax
        and dx, 3Fh
        cmp dx, cx
        sete al
        movzx ax, al
        NOTE "file_information_drive", ax
        mov ax, 4406h
        int 21h
        RESULT "file_input_status"
        mov ax, 4202h
        xor cx, cx
        xor dx, dx
        int 21h
        mov ax, 4406h
        int 21h
        RESULT "file_input_status_at_end"
        mov ax, 4407h
        int 21h
        RESULT "file_output_status"
        mov ax, 440Ah
        int 21h
        CARRY "file_remote"
        and dx, 8000h
        NOTE "file_remote_bit", dx
        mov ax, 4401h
        xor dx, dx
        int 21h
        RESULT "file_set_information"
        mov ax, 4402h
        mov cx, 4
        mov dx, dta
        int 21h
        RESULT "file_control_read"
        mov ah, 3Eh
        int 21h

        mov ax, 4400h
        mov bx, 1
        int 21h
        CARRY "console_information_carry"
        and dx, 0FFDFh
        NOTE "console_information", dx
        mov ax, 4402h
        mov cx, 4
        mov dx, dta
        int 21h
        RESULT "console_control_read"
        mov ax, 4407h
        int 21h
        RESULT "console_output_status"
        mov ax, 4401h
        mov dx, 00A3h            ; raw
        int 21h
        CARRY "console_set_raw"
        mov ax, 4400h
        int 21h
        and dx, 20h
        NOTE "console_raw_bit", dx
        mov ax, 4401h
        mov dx, 0083h
        int 21h
        mov ax, 4401h
        mov dx, 0183h            ; DH not 0
        int 21h
        RESULT "console_set_high_byte"
        mov ax, 440Bh
        mov cx, 1
        mov dx, 1
        int 21h
        CARRY "sharing_retry"

        mov ax, 4408h
        mov bl, [drive]
        int 21h
        RESULT "drive_removable"
        mov ax, 4408h
        mov bl, 0
        int 21h
        RESULT "default_drive_removable"
        mov ax, 4408h
        mov bl, 10              ; J: is not there
        int 21h
        RESULT "missing_drive_removable"
        mov ax, 4409h
        mov bl, 10
        int 21h
        RESULT "missing_drive_remote"
        mov ax, 440Eh
        mov bl, [drive]
        int 21h
        RESULT "drive_map"
        mov ax, 440Eh
        mov bl, 10
        int 21h
        RESULT "missing_drive_map"
        mov ax, 4404h
        mov bl, [drive]
        mov cx, 4
        mov dx, dta
        int 21h
        CARRY "drive_control_read"

        ; Media ID with a serial number (info level 0 first).
        mov word [dta], 0
        mov ax, 440Dh
        mov bl, [drive]
        mov cx, 0866h
        mov dx, dta
        int 21h
        CARRY "media_id"
        NOTE "media_id_level", [dta]
        mov al, [dta + 11h]
        cmp al, 'F'
        sete al
        movzx ax, al
        NOTE "media_id_fat_type", ax
        mov ax, 440Dh
        mov bl, 10
        mov cx, 0866h
        mov dx, dta
        int 21h
        RESULT "missing_media_id"
        mov ax, 440Dh
        mov bl, [drive]
        mov cx, 08FFh           ; no such minor code
        mov dx, dta
        int 21h
        CARRY "unknown_block_request"

        PROBE_END

        PROBE_ROUTINES
attributes:   db 02h, 04h, 20h, 01h, 27h, 00h, 0FFh
drive:        db 0
handle:       dw 0
name_file:    db "?:\ATTR.TXT", 0
name_missing: db "C:\NOTHERE.TXT", 0
name_dir:     db "?:\OLDDIR", 0
name_dir2:    db "?:\NEWDIR", 0
name_moved:   db "?:\NEWDIR\X", 0
name_pattern: db "?:\*.*", 0
name_dated:   db "?:\DATED.TXT", 0
dta:          times 64 db 0
