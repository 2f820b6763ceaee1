; Hooks INT 21h with a handler that jumps on to the old vector, and runs
; CHILD.COM through it: the child's calls and the load and execute itself go
; through the BIOS's entry, whose IRET brings the parent back. Ends with the
; child's return code plus one (63h when the load failed).
        org 100h
        mov bx, 1000h
        mov ah, 4Ah
        int 21h
        mov ax, 3521h
        int 21h
        mov [old_vector], bx
        mov [old_vector + 2], es
        mov ax, 2521h
        mov dx, handler
        int 21h
        push cs
        pop es
        mov bx, block
        mov [block + 4], cs
        mov dx, path
        mov ax, 4B00h
        int 21h
        jc .failed
        mov ah, 4Dh
        int 21h
        add al, 1
        mov ah, 4Ch
        int 21h
.failed:
        mov ax, 4C63h
        int 21h
handler:
        jmp far [cs:old_vector]
old_vector:
        dd 0
path:   db "CHILD.COM", 0
block:  dw 0, tail, 0, 0, 0, 0, 0
tail:   db 0, 13
