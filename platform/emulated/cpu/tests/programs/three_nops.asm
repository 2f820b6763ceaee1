; Three NOPs at 100h-102h and INT 0FFh: four instructions.
        org 100h
        nop
        nop
        nop
        int 0FFh
