; Shrinks the program's own block to 20h paragraphs: its arena header (the
; paragraph before the prefix) says 0020h, and the header behind the block
; is an "M" or a "Z". Ends with 0 when both hold, 1 or 2 for which did not.
        org 100h
        mov ah, 4Ah
        mov bx, 20h
        int 21h                 ; ES is the prefix
        mov bx, es
        dec bx
        mov ds, bx
        mov al, 1
        cmp word [3], 20h
        jne .done
        add bx, 21h             ; the header behind: 1 + 20h paragraphs on
        mov ds, bx
        mov al, 2
        cmp byte [0], 'M'
        je .fine
        cmp byte [0], 'Z'
        jne .done
.fine:  mov al, 0
.done:  mov ah, 4Ch
        int 21h
