; Turns BREAK off, counts down for a while, writes "A" through the BIOS and
; then "x" through DOS, whose console call takes the break typed meanwhile.
; Ends with 5 when no break came.
        org 100h
        mov ax, 3301h
        xor dl, dl
        int 21h
        mov ecx, 8000000h
.again: dec ecx
        jnz .again
        mov ax, 0E41h
        int 10h
        mov ah, 02h
        mov dl, 'x'
        int 21h
        mov ax, 4C05h
        int 21h
