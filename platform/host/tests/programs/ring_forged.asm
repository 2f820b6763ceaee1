; Forges the ring's pointers in turn (an odd head, a head and tail outside
; the ring, a start and end outside the data area, an odd end) and asks for
; a key with INT 16h 01h each time: none is there, and the pointers are back
; at 001Eh-003Eh with head and tail at the start. Then a key stuffed at the
; tail is read with INT 16h 00h. Ends with 0, or the number of the step that
; went wrong.
        org 100h
        mov ax, 40h
        mov es, ax
        mov si, cases
        mov dl, 1
again:  lodsw
        mov [es:1Ah], ax
        lodsw
        mov [es:1Ch], ax
        lodsw
        mov [es:80h], ax
        lodsw
        mov [es:82h], ax
        mov ah, 1
        int 16h
        jnz fail
        cmp word [es:80h], 1Eh
        jne fail
        cmp word [es:82h], 3Eh
        jne fail
        cmp word [es:1Ah], 1Eh
        jne fail
        cmp word [es:1Ch], 1Eh
        jne fail
        inc dl
        cmp dl, 5
        jne again
        mov word [es:1Eh], 1071h
        mov word [es:1Ch], 20h
        xor ah, ah
        int 16h
        cmp ax, 1071h
        jne fail
        xor dl, dl
fail:   mov al, dl
        mov ah, 4Ch
        int 21h
;       head   tail   start  end
cases:  dw 0021h, 0021h, 001Eh, 003Eh
        dw 0100h, 4000h, 001Eh, 003Eh
        dw 001Eh, 001Eh, 0FFF0h, 0002h
        dw 001Eh, 001Eh, 001Eh, 003Fh
