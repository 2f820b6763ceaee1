// SPDX-License-Identifier: GPL-2.0-or-later
/* quorlix-bench-redraw FRAMES: the least that showing FRAMES full screens of
 * 80x25 coloured cells in a terminal costs, the reference of the emulated
 * PC's display: for each frame one byte is read from standard input (the
 * DOS program reads a key), then the frame goes out in one write, row by row
 * a cursor position, the row's colours and its 80 characters. Frame f's row
 * r holds the letter 'A' + f % 16 in bright white on the background colour
 * (f + r) % 8, as REDRAW.COM draws it. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

/* The PC's colours 0 to 7 as ANSI numbers them. */
static const int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: quorlix-bench-redraw FRAMES\n");
        return 2;
    }
    const long frames = strtol(argv[1], NULL, 10);
    static char frame[25 * 128];
    for (long f = 0; f < frames; ++f) {
        char key;
        if (read(0, &key, 1) != 1) return 1;
        size_t used = 0;
        for (int row = 0; row < 25; ++row) {
            used += (size_t)snprintf(frame + used, sizeof frame - used, "\033[%d;1H\033[0;97;%dm",
                                     row + 1, 40 + ansi_of_pc[(f + row) % 8]);
            for (int column = 0; column < 80; ++column) frame[used++] = (char)('A' + f % 16);
        }
        if (write(1, frame, used) != (ssize_t)used) return 1;
    }
    return 0;
}
