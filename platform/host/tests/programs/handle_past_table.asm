; Writes through handle 20, one past the 20 of a fresh process's table, whose
; byte there (the prefix's 2Ch, made 0 first) would name the console: DOS
; answers "invalid handle". Ends with AL = the error code (EEh: no error).
        org 100h
        mov byte [2Ch], 0
        mov ah, 40h
        mov bx, 20
        mov cx, 1
        mov dx, text
        int 21h
        jc .failed
        mov al, 0EEh
.failed:
        mov ah, 4Ch
        int 21h
text:   db "x"
