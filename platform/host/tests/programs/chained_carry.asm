; Hooks INT 21h with a handler that jumps on to the old vector, then closes
; handle 84h (BX still the old vector's offset), which fails: the carry
; comes back through the IRET behind the default vector's entry, and AL is
; error 6. Ends with 0 when the carry was lost.
        org 100h
        mov ax, 3521h
        int 21h
        mov [old_vector], bx
        mov [old_vector + 2], es
        mov ax, 2521h
        mov dx, handler
        int 21h
        mov ah, 3Eh
        int 21h
        jc .failed
        mov ax, 4C00h
        int 21h
.failed:
        mov ah, 4Ch
        int 21h
handler:
        jmp far [cs:old_vector]
old_vector:
        dd 0
