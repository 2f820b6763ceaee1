; SPDX-License-Identifier: GPL-2.0-or-later
; ARENA.COM: the memory arena as DOS keeps it. The program walks the chain of
; arena headers from the list of lists, allocates, frees and resizes blocks,
; changes the chain itself (a block freed or split by hand) and trashes a
; header, and logs what each call gave. Segments differ between two DOSes, so
; it logs how they relate (1: as expected, 0: not).
%include "probe.inc"

        PROBE_START
        mov [psp], es
        ; A COM program owns the largest block: 1000h paragraphs are kept.
        mov ah, 4Ah
        mov bx, 1000h
        int 21h
        CARRY "shrink"

        ; The chain from the list of lists' first header on.
        mov ah, 52h
        int 21h
        mov ax, [es:bx-2]
        mov [first], ax
        call walk
        NOTE "walk_ends_in_z", [ends_in_z]
        NOTE "own_block_in_chain", [own_found]
        mov ax, [psp]
        dec ax
        mov es, ax
        movzx ax, byte [es:0]
        NOTE "own_type", ax
        mov ax, [es:1]
        cmp ax, [psp]
        sete al
        movzx ax, al
        NOTE "own_owner_is_psp", ax
        NOTE "own_size", [es:3]

        ; A block of 10h paragraphs, with its header.
        mov ah, 48h
        mov bx, 10h
        int 21h
        mov [block_a], ax
        CARRY "alloc"
        mov ax, [block_a]
        dec ax
        mov es, ax
        mov al, [es:0]
        movzx ax, al
        NOTE "alloc_type", ax
        mov ax, [es:1]
        cmp ax, [psp]
        sete al
        movzx ax, al
        NOTE "alloc_owner_is_psp", ax
        NOTE "alloc_size", [es:3]

        ; Too much: error 8 and the largest block in BX, which then fits.
        mov ah, 48h
        mov bx, 0FFFFh
        int 21h
        RESULT "alloc_too_much"
        mov ah, 48h
        int 21h
        CARRY "alloc_largest"
        mov es, ax
        mov ah, 49h
        int 21h
        CARRY "free_largest"

        ; Freed by hand (owner 0 in its header): the next allocation of
        ; that size takes it again.
        mov ax, [block_a]
        dec ax
        mov es, ax
        mov word [es:1], 0
        mov ah, 48h
        mov bx, 10h
        int 21h
        cmp ax, [block_a]
        sete al
        movzx ax, al
        NOTE "hand_freed_reused", ax

        ; A block of 20h split by hand into 0Fh and a header with 10h.
        mov ah, 48h
        mov bx, 20h
        int 21h
        mov [block_b], ax
        dec ax
        mov es, ax
        mov word [es:3], 0Fh
        mov ax, [block_b]
        add ax, 0Fh
        mov es, ax
        mov byte [es:0], 'M'
        mov bx, [psp]
        mov [es:1], bx
        mov word [es:3], 10h
        ; DOS frees the hand-made block, and the first block grows over it.
        inc ax
        mov es, ax
        mov ah, 49h
        int 21h
        CARRY "free_hand_made"
        mov es, [block_b]
        mov ah, 4Ah
        mov bx, 20h
        int 21h
        CARRY "grow_over_freed"
        mov ax, [block_b]
        dec ax
        mov es, ax
        NOTE "grown_size", [es:3]

        ; Not a block: error 9 for free and resize.
        mov ax, [psp]
        add ax, 10h
        mov es, ax
        mov ah, 49h
        int 21h
        RESULT "free_not_a_block"
        mov ah, 4Ah
        mov bx, 1
        int 21h
        RESULT "resize_not_a_block"

        ; Blocks C and D, D's header trashed: allocating walks into it and
        ; growing C reaches it, and both fail with error 7 (arena trashed);
        ; with the header put back all is as before.
        mov ah, 48h
        mov bx, 10h
        int 21h
        mov [block_c], ax
        mov ah, 48h
        mov bx, 10h
        int 21h
        mov [block_d], ax
        dec ax
        mov es, ax
        mov al, [es:0]
        mov [saved_type], al
        mov byte [es:0], 'X'
        mov ah, 48h
        mov bx, 0FFFFh
        int 21h
        RESULT "alloc_trashed"
        mov es, [block_c]
        mov ah, 4Ah
        mov bx, 11h
        int 21h
        RESULT "grow_into_trashed"
        mov ax, [block_d]
        dec ax
        mov es, ax
        mov al, [saved_type]
        mov [es:0], al
        mov es, [block_d]
        mov ah, 49h
        int 21h
        CARRY "free_after_repair"
        mov es, [block_c]
        mov ah, 4Ah
        mov bx, 11h
        int 21h
        CARRY "grow_after_repair"
        call walk
        NOTE "walk_after_repair", [ends_in_z]

        ; The first header's segment before the list of lists forged to
        ; 0000h (the vector table): DOS walks from there and finds no header.
        mov ah, 52h
        int 21h
        mov ax, [es:bx-2]
        mov [first], ax
        mov word [es:bx-2], 0
        push es
        push bx
        mov ah, 48h
        mov bx, 1
        int 21h
        CARRY "alloc_forged_head"
        jc .forged_refused
        mov es, ax              ; a DOS that keeps the head elsewhere gave a block
        mov ah, 49h
        int 21h
.forged_refused:
        pop bx
        pop es
        mov ax, [first]
        mov [es:bx-2], ax
        mov ah, 48h
        mov bx, 1
        int 21h
        CARRY "alloc_head_restored"
        mov es, ax
        mov ah, 49h
        int 21h

        PROBE_END

; Walks from [first] to the "Z" header, at most 1000 steps.
walk:
        mov word [ends_in_z], 0
        mov word [own_found], 0
        mov ax, [first]
        mov cx, 1000
.step:  mov es, ax
        mov dl, [es:0]
        cmp dl, 'M'
        je .valid
        cmp dl, 'Z'
        jne .done
.valid: mov bx, ax
        inc bx
        cmp bx, [psp]
        jne .next
        mov word [own_found], 1
.next:  cmp dl, 'Z'
        je .last
        add ax, [es:3]
        inc ax
        loop .step
        jmp .done
.last:  mov word [ends_in_z], 1
.done:  ret

        PROBE_ROUTINES
psp:        dw 0
first:      dw 0
ends_in_z:  dw 0
own_found:  dw 0
block_a:    dw 0
block_b:    dw 0
block_c:    dw 0
block_d:    dw 0
saved_type: db 0
