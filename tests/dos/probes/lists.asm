; SPDX-License-Identifier: GPL-2.0-or-later
; LISTS.COM: DOS's list of lists (52h) followed as memory listers and file
; table walkers follow it: the device chain from the NUL device, the drive
; parameter blocks, the current directory structure of C:, and the system
; file table entry of the probe's own log, found through its handle.
%include "probe.inc"

        PROBE_START
        mov ah, 52h
        int 21h
        mov [list], bx
        mov [list + 2], es
        NOTE "nul_attributes", [es:bx + 26h]
        NOTE "nul_name", [es:bx + 2Ch]
        NOTE "nul_name_end", [es:bx + 32h]
        movzx ax, byte [es:bx + 21h]
        NOTE "last_drive", ax

        ; The device chain: CON is among the first ten.
        lea di, [bx + 22h]
        mov cx, 10
        xor dx, dx
.device:
        cmp word [es:di + 0Ah], "CO"
        jne .next_device
        cmp byte [es:di + 0Ch], "N"
        jne .next_device
        mov dx, [es:di + 4]
.next_device:
        cmp word [es:di], 0FFFFh
        je .devices_done
        les di, [es:di]
        loop .device
.devices_done:
        NOTE "con_attributes", dx

        ; The drive parameter blocks: C:'s is in the chain, with sectors of
        ; 512 bytes.
        les bx, [list]
        les di, [es:bx]
        mov cx, 26
        xor dx, dx
.dpb:   cmp di, 0FFFFh
        je .dpbs_done
        cmp byte [es:di], 2
        jne .next_dpb
        mov dx, [es:di + 2]
.next_dpb:
        les di, [es:di + 19h]
        loop .dpb
.dpbs_done:
        NOTE "c_sector_size", dx

        ; C:'s current directory structure.
        les bx, [list]
        les di, [es:bx + 16h]
        add di, 2 * 58h
        NOTE "c_path", [es:di]
        movzx ax, byte [es:di + 2]
        NOTE "c_path_backslash", ax
        NOTE "c_flags", [es:di + 43h]
        NOTE "c_root_length", [es:di + 4Fh]
        ; A change of directory shows there at once, without another 52h.
        mov ah, 39h
        mov dx, name_sub
        int 21h
        mov ah, 3Bh
        mov dx, name_sub
        int 21h
        NOTE "c_path_after_cd", [es:di + 3]
        mov ah, 3Bh
        mov dx, name_root
        int 21h
        mov ah, 3Ah
        mov dx, name_sub
        int 21h

        ; The log's entry: its index from the handle table, then the tables.
        mov ah, 62h
        int 21h
        mov es, bx
        mov si, [probe_handle]
        movzx ax, byte [es:si + 18h]
        mov [index], ax
        les bx, [list]
        les di, [es:bx + 4]
.table: mov ax, [index]
        cmp ax, [es:di + 4]
        jb .in_table
        sub ax, [es:di + 4]
        mov [index], ax
        cmp word [es:di], 0FFFFh
        je .not_found
        les di, [es:di]
        jmp .table
.in_table:
        mov cx, 3Bh
        mul cx
        add di, ax
        add di, 6
        NOTE "log_references", [es:di]
        NOTE "log_name", [es:di + 20h]
        NOTE "log_name_8", [es:di + 28h]
        NOTE "log_extension_end", [es:di + 29h]
        mov ah, 62h
        int 21h
        cmp bx, [es:di + 31h]
        sete al
        movzx ax, al
        NOTE "log_owner_is_us", ax
        jmp .done
.not_found:
        NOTE "log_entry_missing", 1
.done:
        PROBE_END

        PROBE_ROUTINES
list:  dd 0
index: dw 0
name_sub:  db "C:\SB", 0
name_root: db "C:\", 0
