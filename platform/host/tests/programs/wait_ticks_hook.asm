; Takes INT 1Ch and waits until its handler has counted 18 ticks. Ends
; with 0.
        org 100h
        mov ax, 251Ch
        mov dx, tick
        int 21h
again:  cmp word [count], 18
        jb again
        ret
tick:   inc word [cs:count]
        iret
count:  dw 0
