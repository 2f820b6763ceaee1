; Creates OLD.TXT, then opens it with 6Ch "replace if there, create if not"
; (DL=12h): CX says 3, replaced. Ends with AL = CL (EEh: the call failed).
        org 100h
        mov ah, 3Ch
        xor cx, cx
        mov dx, name
        int 21h
        mov bx, ax
        mov ah, 3Eh
        int 21h
        mov ax, 6C00h
        mov bx, 2               ; read and write
        xor cx, cx
        mov dx, 12h
        mov si, name
        int 21h
        mov al, 0EEh
        jc .done
        mov al, cl
.done:  mov ah, 4Ch
        int 21h
name:   db "OLD.TXT", 0
