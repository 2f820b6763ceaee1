; SPDX-License-Identifier: GPL-2.0-or-later
; LOAD.COM: load and execute's other forms. 4Bh 01h loads LOADEE.COM without
; running it: the registers it is to start with, its prefix (now the current
; one), its code; then the probe starts it itself and gets its return code.
; 4Bh 03h loads LOADEE.COM and OVERLAY.EXE (relocated) as overlays into a
; block of its own, with no prefix and no process.
%include "probe.inc"

        PROBE_START
        mov [psp], cs
        mov ah, 4Ah
        mov bx, 1000h
        int 21h

        ; Load without running.
        mov word [load_block], 0
        mov word [load_block + 2], tail
        mov [load_block + 4], cs
        mov word [load_block + 6], 5Ch
        mov [load_block + 8], cs
        mov word [load_block + 0Ah], 6Ch
        mov [load_block + 0Ch], cs
        mov ax, 4B01h
        mov dx, name_loadee
        mov bx, load_block
        int 21h
loaded:
        push cs
        pop ds
        CARRY "load_only"
        NOTE "start_ip", [load_block + 12h]
        NOTE "start_sp", [load_block + 0Eh]
        mov ax, [load_block + 14h]
        cmp ax, [load_block + 10h]
        sete al
        movzx ax, al
        NOTE "start_cs_is_ss", ax
        mov es, [load_block + 14h]
        NOTE "code_first_word", [es:100h]
        mov ax, [es:16h]
        cmp ax, [psp]
        sete al
        movzx ax, al
        NOTE "child_parent_is_us", ax
        movzx ax, byte [es:80h]
        NOTE "child_tail_count", ax
        mov ax, [es:0Ah]
        cmp ax, loaded
        sete al
        movzx ax, al
        NOTE "terminate_address_is_ours", ax
        mov es, [load_block + 10h]
        mov di, [load_block + 0Eh]
        NOTE "stack_word", [es:di]
        mov ah, 62h
        int 21h
        cmp bx, [load_block + 14h]
        sete al
        movzx ax, al
        NOTE "current_psp_is_child", ax

        ; Started by hand: its end comes back to the terminate address.
        mov es, [load_block + 14h]
        mov word [es:0Ah], ended
        mov [es:0Ch], cs
        mov [our_sp], sp
        cli
        mov ss, [load_block + 10h]
        mov sp, [load_block + 0Eh]
        sti
        push word [load_block + 14h]
        push word [load_block + 12h]
        mov ds, [load_block + 14h]
        retf
ended:
        push cs
        pop ds
        push cs
        pop es
        cli
        mov ax, cs
        mov ss, ax
        mov sp, [our_sp]
        sti
        mov ah, 4Dh
        int 21h
        NOTE "child_return_code", ax
        mov ah, 62h
        int 21h
        cmp bx, [psp]
        sete al
        movzx ax, al
        NOTE "current_psp_is_ours_again", ax

        ; Overlays into a block of our own.
        mov ah, 48h
        mov bx, 100h
        int 21h
        mov [overlay], ax
        mov [overlay_block], ax
        mov [overlay_block + 2], ax
        mov ax, 4B03h
        mov dx, name_loadee
        mov bx, overlay_block
        int 21h
        CARRY "overlay_com"
        mov es, [overlay]
        NOTE "overlay_com_word", [es:0]
        mov ah, 62h
        int 21h
        cmp bx, [psp]
        sete al
        movzx ax, al
        NOTE "overlay_keeps_psp", ax
        mov word [overlay_block + 2], 1000h
        mov ax, 4B03h
        mov dx, name_overlay
        mov bx, overlay_block
        push cs
        pop es
        int 21h
        CARRY "overlay_exe"
        mov es, [overlay]
        NOTE "overlay_exe_first_byte", [es:0]
        NOTE "overlay_exe_relocated", [es:1]
        mov ax, 4B03h
        mov dx, name_missing
        mov bx, overlay_block
        push cs
        pop es
        int 21h
        RESULT "overlay_missing"
        mov ax, 4B07h
        mov dx, name_loadee
        int 21h
        RESULT "load_bad_subfunction"

        PROBE_END

        PROBE_ROUTINES
psp:           dw 0
our_sp:        dw 0
overlay:       dw 0
load_block:    times 16h db 0
overlay_block: dw 0, 0
tail:          db 2, " x", 13
name_loadee:   db "C:\LOADEE.COM", 0
name_overlay:  db "C:\OVERLAY.EXE", 0
name_missing:  db "C:\NOTHERE.COM", 0
