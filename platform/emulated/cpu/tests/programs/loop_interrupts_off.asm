; Loops for ever at 101h with interrupts off.
        org 100h
        cli
        jmp $
