; SPDX-License-Identifier: GPL-2.0-or-later
; LOADEE.COM: what LOAD.COM loads: it ends with return code 5.
        org 100h
        mov ax, 4C05h
        int 21h
        db "LOADEE"
