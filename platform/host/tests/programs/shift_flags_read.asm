; Sets the shift flags in the BIOS data area (Insert on and Caps Lock on at
; 0017h, left Ctrl and SysRq held at 0018h) and reads them with INT 16h 02h
; and 12h. Ends with 0, or the number of the step that went wrong.
        org 100h
        push ds
        mov ax, 40h
        mov ds, ax
        mov byte [17h], 0C0h
        mov byte [18h], 05h
        pop ds
        mov ah, 2
        int 16h
        cmp al, 0C0h
        mov al, 1
        jne fail
        mov ah, 12h
        int 16h
        cmp ax, 81C0h
        mov al, 2
        jne fail
        xor al, al
fail:   mov ah, 4Ch
        int 21h
