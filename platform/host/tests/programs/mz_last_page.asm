; An MZ program whose header says it ends before the last two bytes of its
; file: those are not loaded, as DOS loads only what the last page count
; says. Ends with 0 when the word behind the image is not the marker there.
        org 0
file:   db "MZ"
        dw (image_end - file) % 512         ; bytes in the last page
        dw (image_end - file + 511) / 512   ; pages
        dw 0                                ; relocations
        dw 2                                ; header paragraphs
        dw 20h, 0FFFFh                      ; least and most paragraphs beyond
        dw 0, 200h                          ; SS (from the image) and SP
        dw 0                                ; checksum
        dw entry - image, 0                 ; IP and CS (from the image)
        dw 1Ch, 0                           ; the relocations, no overlay
        times 32 - ($ - file) db 0
image:
entry:  mov ax, cs
        mov ds, ax
        mov al, 0
        cmp word [image_end - image], 0A55Ah
        jne .done
        mov al, 1
.done:  mov ah, 4Ch
        int 21h
image_end:
        dw 0A55Ah                           ; in the file, past the image
