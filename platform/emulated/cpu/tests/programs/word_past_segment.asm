; Reads a word at FFFFh, past the segment's end, at 103h.
        org 100h
        mov bx, 0FFFFh
        mov ax, [bx]
