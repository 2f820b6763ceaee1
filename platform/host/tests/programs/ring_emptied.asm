; Typed "ab": the status call sees 'a' (1E61h) in the ring; the program then
; empties the ring itself (head = tail), after which no key is there. Ends
; with 0, or the number of the step that went wrong.
        org 100h
        mov al, 1
        mov ah, 1
        int 16h
        jz fail
        cmp ax, 1E61h
        jne fail
        push ds
        mov ax, 40h
        mov ds, ax
        mov ax, [1Ch]
        mov [1Ah], ax
        pop ds
        mov ah, 1
        int 16h
        mov al, 2
        jnz fail
        xor al, al
fail:   mov ah, 4Ch
        int 21h
