/* SPDX-License-Identifier: GPL-2.0-or-later */
/* FCBCOPY.COM: copies SRC.DAT to DST.DAT through FCBs, as the file tools of
 * DOS 1 and 2 did: parse file name, open and create, random block reads
 * and writes of one-byte records, close; then renames and deletes through
 * FCBs. Prints a line per step. A program of another toolchain: C built
 * with dev86's bcc -Md, its FCB calls in as86 (immediates take "#"). */
#include <stdio.h>

int fcb_call();
int fcb_block();
int parse_name();
void set_area();

#asm
export _fcb_call
_fcb_call:
    push bp
    mov bp, sp
    mov ah, [bp+4]
    mov dx, [bp+6]
    int $21
    xor ah, ah
    pop bp
    ret

export _fcb_block
_fcb_block:
    push bp
    mov bp, sp
    mov ah, [bp+4]
    mov dx, [bp+6]
    mov cx, [bp+8]
    int $21
    mov bx, [bp+10]
    mov [bx], cx
    xor ah, ah
    pop bp
    ret

export _parse_name
_parse_name:
    push bp
    mov bp, sp
    push si
    push di
    push ds
    pop es
    mov si, [bp+4]
    mov di, [bp+6]
    mov ax, #$2900
    int $21
    xor ah, ah
    pop di
    pop si
    pop bp
    ret

export _set_area
_set_area:
    push bp
    mov bp, sp
    mov dx, [bp+4]
    mov ah, #$1A
    int $21
    pop bp
    ret
#endasm

char source[40], target[40], buffer[512];

unsigned word_at(p) char* p; { return (p[0] & 0xFF) | (p[1] & 0xFF) << 8; }
void set_word(p, v) char* p; unsigned v; { p[0] = v; p[1] = v >> 8; }

int main() {
    unsigned size, done, moved, count;
    int al;
    set_area(buffer);
    printf("parse %d\n", parse_name("SRC.DAT", source));
    printf("parse %d\n", parse_name("DST.DAT", target));
    printf("open %d\n", fcb_call(0x0F, source));
    printf("create %d\n", fcb_call(0x16, target));
    set_word(source + 0x0E, 1);
    set_word(target + 0x0E, 1);
    size = word_at(source + 0x10);
    printf("size %u\n", size);
    for (done = 0; done < size; done += moved) {
        count = size - done > 512 ? 512 : size - done;
        set_word(source + 0x21, done); set_word(source + 0x23, 0);
        al = fcb_block(0x27, source, count, &moved);
        printf("read %d %u\n", al, moved);
        if (moved == 0) break;
        set_word(target + 0x21, done); set_word(target + 0x23, 0);
        al = fcb_block(0x28, target, moved, &count);
        printf("write %d %u\n", al, count);
    }
    printf("target size %u\n", word_at(target + 0x10));
    printf("close %d\n", fcb_call(0x10, source));
    printf("close %d\n", fcb_call(0x10, target));
    parse_name("DST.DAT", target);
    parse_name("DST.BAK", target + 0x10);
    printf("rename %d\n", fcb_call(0x17, target));
    parse_name("SRC.DAT", source);
    printf("delete %d\n", fcb_call(0x13, source));
    printf("delete again %d\n", fcb_call(0x13, source));
    printf("open deleted %d\n", fcb_call(0x0F, source));
    return 0;
}
