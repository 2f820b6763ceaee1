; Makes a directory one level below seven of eight letters each: its path
; would be 65 bytes, more than DOS's 64. Ends with AL = the error code (EEh:
; it was made).
        org 100h
        mov ah, 39h
        mov dx, path
        int 21h
        jc .failed
        mov al, 0EEh
.failed:
        mov ah, 4Ch
        int 21h
path:   db "C:\AAAAAAAA\BBBBBBBB\CCCCCCCC\DDDDDDDD\EEEEEEEE\FFFFFFFF\GGGGGGGG\H", 0
