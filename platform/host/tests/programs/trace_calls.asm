; Calls a service only DOS programs reach (2Ah), an unknown function (EEh),
; an unknown IOCTL request (12h) and an interrupt nothing serves (66h), then
; ends: each call is a line of the trace.
        org 100h
        mov ah, 2Ah
        int 21h
        mov ah, 0EEh
        int 21h
        mov ax, 4412h
        int 21h
        int 66h
        mov ax, 4C00h
        int 21h
