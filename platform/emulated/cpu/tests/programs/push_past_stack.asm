; Pushes with SP at 1, past the stack's end, at 103h.
        org 100h
        mov sp, 1
        push ax
