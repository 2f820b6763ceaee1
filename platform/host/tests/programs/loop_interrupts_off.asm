; Loops for ever with interrupts off, calling nothing.
        org 100h
        cli
        jmp $
