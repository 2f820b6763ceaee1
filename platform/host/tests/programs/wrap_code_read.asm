; Puts a routine that gives AL=1 at FFFFh:1010h, past 1 MiB, and calls it;
; then reads RUN.BIN's 3 bytes over it and calls it again. Ends with the AL
; of the second call: 2 when the code read in is what ran.
        org 100h
        mov ax, 0FFFFh
        mov es, ax
        mov di, 1010h
        mov si, routine
        mov cx, routine_end - routine
        rep movsb
        call 0FFFFh:1010h
        mov ax, 3D00h
        mov dx, name
        int 21h
        mov bx, ax
        mov ax, 0FFFFh
        mov ds, ax
        mov ah, 3Fh
        mov cx, 3
        mov dx, 1010h
        int 21h
        call 0FFFFh:1010h
        mov ah, 4Ch
        int 21h
routine:
        mov al, 1
        retf
routine_end:
name:   db "RUN.BIN", 0
