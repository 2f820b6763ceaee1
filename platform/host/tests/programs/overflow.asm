; INTO with OF set and the default vector ends the program, whose own end
; would give 7.
        org 100h
        mov al, 7Fh
        add al, 1               ; OF
        into
        mov ax, 4C07h
        int 21h
