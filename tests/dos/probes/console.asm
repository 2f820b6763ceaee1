; SPDX-License-Identifier: GPL-2.0-or-later
; CONSOLE.COM: TAB written to the console through each way there is (the
; BIOS teletype, 02h, 06h, 09h, 40h to the console), the cursor's column
; after it; and the key status calls, which answer at once when no key is
; there (run with no keys and standard input the console).
%include "probe.inc"

%macro AT_COLUMN 1
        mov ah, 02h
        xor bh, bh
        mov dx, 0A00h + %1      ; row 10
        int 10h
%endmacro

; The cursor's column, and its row as given.
%macro COLUMN 2
        mov ah, 03h
        xor bh, bh
        int 10h
        movzx ax, dl
        NOTE %1, ax
        movzx ax, dh
        NOTE %2, ax
%endmacro

        PROBE_START
        AT_COLUMN 1
        mov ax, 0E09h
        xor bx, bx
        int 10h
        COLUMN "teletype_tab", "teletype_tab_row"

        AT_COLUMN 3
        mov ah, 02h
        mov dl, 9
        int 21h
        COLUMN "display_char_tab", "display_char_tab_row"

        AT_COLUMN 8
        mov ah, 06h
        mov dl, 9
        int 21h
        COLUMN "direct_output_tab", "direct_output_tab_row"

        AT_COLUMN 0
        mov ah, 09h
        mov dx, tabs
        int 21h
        COLUMN "string_tabs", "string_tabs_row"

        AT_COLUMN 2
        mov ah, 40h
        mov bx, 1
        mov cx, 3
        mov dx, tab_text
        int 21h
        COLUMN "write_tab", "write_tab_row"

        AT_COLUMN 77            ; the next stop is the next row's start
        mov ah, 02h
        mov dl, 9
        int 21h
        COLUMN "tab_at_row_end", "tab_at_row_end_row"

        ; No key typed: each status call says so at once.
        mov ah, 0Bh
        int 21h
        movzx ax, al
        NOTE "input_status", ax
        mov ah, 06h
        mov dl, 0FFh
        int 21h
        pushf
        pop bx
        and bx, 40h
        NOTE "direct_input_zero_flag", bx
        movzx ax, al
        NOTE "direct_input_char", ax
        mov ah, 01h
        int 16h
        pushf
        pop bx
        and bx, 40h
        NOTE "bios_key_zero_flag", bx
        mov ah, 11h
        int 16h
        pushf
        pop bx
        and bx, 40h
        NOTE "bios_extended_key_zero_flag", bx
        mov ax, 4406h
        xor bx, bx
        int 21h
        RESULT "console_input_status"

        PROBE_END

        PROBE_ROUTINES
tabs:     db "ab", 9, "c", 9, "$"
tab_text: db "x", 9, "y"
