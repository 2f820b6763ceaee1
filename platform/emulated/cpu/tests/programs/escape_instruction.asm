; A coprocessor instruction at 100h, with no coprocessor there.
        org 100h
        fld st1
