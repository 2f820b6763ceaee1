; INT 21h with AX and BX set, at 108h once past it; INT 0FFh stops the CPU,
; which ends past it at 10Ah.
        org 100h
        mov ax, 1234h
        mov bx, 5678h
        int 21h
        int 0FFh
