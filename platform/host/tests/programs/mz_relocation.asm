; An MZ program with one relocation: the word after MOV BX is the image's
; segment once loaded, CS at its entry. Ends with 0 when BX is CS, 1 when not.
        org 0
file:   db "MZ"
        dw (file_end - file) % 512          ; bytes in the last page
        dw (file_end - file + 511) / 512    ; pages
        dw 1                                ; relocations
        dw 2                                ; header paragraphs
        dw 20h, 0FFFFh                      ; least and most paragraphs beyond
        dw 0, 200h                          ; SS (from the image) and SP
        dw 0                                ; checksum
        dw entry - image, 0                 ; IP and CS (from the image)
        dw relocations - file, 0            ; the relocations, no overlay
relocations:
        dw fixup + 1 - image, 0             ; the word of MOV BX's immediate
        times 32 - ($ - file) db 0
image:
entry:  mov ax, cs
fixup:  mov bx, 0
        cmp ax, bx
        mov al, 1
        jne .done
        mov al, 0
.done:  mov ah, 4Ch
        int 21h
file_end:
