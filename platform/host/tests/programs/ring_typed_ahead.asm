; Typed "abcdefghijklmnopqrst" (20 keys): without calling any service the
; program waits until keys are in the ring, finds 15 there (30 bytes from
; head to tail, 'a' at the head), then reads all 20 in order with DOS's 08h:
; the 5 beyond the ring were kept. Ends with 0, or the number of the step
; that went wrong.
        org 100h
        push ds
        mov ax, 40h
        mov ds, ax
spin:   mov bx, [1Ah]
        cmp bx, [1Ch]
        je spin
        mov ax, [1Ch]
        sub ax, bx
        jnc counted
        add ax, 32
counted:
        mov dx, [bx]
        pop ds
        cmp ax, 30
        mov al, 1
        jne fail
        cmp dx, 1E61h
        mov al, 2
        jne fail
        mov cl, 'a'
next:   mov ah, 8
        int 21h
        cmp al, cl
        mov al, 3
        jne fail
        inc cl
        cmp cl, 'u'
        jne next
        xor al, al
fail:   mov ah, 4Ch
        int 21h
