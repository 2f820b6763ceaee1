; A COM program's RET goes to the INT 20h at the start of its prefix: a
; normal end with 0.
        org 100h
        ret
