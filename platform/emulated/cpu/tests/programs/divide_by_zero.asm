; Divides by zero at 102h; the handler goes on at 110h, the INT 0FFh.
        org 100h
        xor cx, cx
        div cx
        times 10h - ($ - $$) nop    ; up to 110h
        int 0FFh
