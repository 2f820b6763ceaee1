; Seeks a new file to 1:0002h (65538) from its start: the position comes back
; as DX:AX. Ends with 0 when it does, 1 when it does not, EEh when a call
; failed.
        org 100h
        mov ah, 3Ch
        xor cx, cx
        mov dx, name
        int 21h
        jc .failed
        mov bx, ax
        mov ax, 4200h
        mov cx, 1
        mov dx, 2
        int 21h
        jc .failed
        cmp ax, 2
        jne .wrong
        cmp dx, 1
        jne .wrong
        mov al, 0
        jmp .done
.wrong: mov al, 1
        jmp .done
.failed:
        mov al, 0EEh
.done:  mov ah, 4Ch
        int 21h
name:   db "FAR.DAT", 0
