; Reads through handle 20, one past the 20 of a fresh process's table: DOS
; answers "invalid handle". Ends with AL = the error code (EEh: no error).
        org 100h
        mov ah, 3Fh
        mov bx, 20
        mov cx, 1
        mov dx, buffer
        int 21h
        jc .failed
        mov al, 0EEh
.failed:
        mov ah, 4Ch
        int 21h
buffer: db 0
