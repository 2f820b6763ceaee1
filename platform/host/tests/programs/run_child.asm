; Shrinks its block to 64 KiB, runs CHILD.COM with an empty tail and ends
; with the child's return code plus one (63h when the load failed).
        org 100h
        mov bx, 1000h
        mov ah, 4Ah
        int 21h
        mov dx, path
        mov bx, block
        mov [block + 4], cs     ; the tail's segment
        mov ax, 4B00h
        int 21h
        jc .failed
        mov ah, 4Dh
        int 21h
        add al, 1
        mov ah, 4Ch
        int 21h
.failed:
        mov ax, 4C63h
        int 21h
path:   db "CHILD.COM", 0
; No environment of its own, the tail below, no FCBs.
block:  dw 0, tail, 0, 0, 0, 0, 0
tail:   db 0, 13
