; 0Fh FFh is no instruction of the 386: the program ends with its bytes and
; address on the screen.
        org 100h
        nop
        db 0Fh, 0FFh, 00h, 00h
