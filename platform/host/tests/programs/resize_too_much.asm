; Grows the program's block to FFFFh paragraphs, which fails with BX the most
; it could have; a resize to that then succeeds. Ends with 0 when it did, 1
; when the first call did not fail, 2 when the second did.
        org 100h
        mov ah, 4Ah
        mov bx, 0FFFFh
        int 21h
        mov al, 1
        jnc .done
        mov ah, 4Ah
        int 21h                 ; BX as the failure left it
        mov al, 2
        jc .done
        mov al, 0
.done:  mov ah, 4Ch
        int 21h
