; Reads the byte at FFFFh:0410h and writes A5h at FFFFh:0420h, past 1 MiB:
; linear 0400h and 0410h once wrapped.
        org 100h
        mov ax, 0FFFFh
        mov ds, ax
        mov al, [0410h]
        mov byte [0420h], 0A5h
        int 0FFh
