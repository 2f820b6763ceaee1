; Keeps what the handler of INT 21h leaves: AX in BX, the carry as CX
; (FFFFh when set).
        org 100h
        int 21h
        mov bx, ax
        sbb cx, cx
        int 0FFh
