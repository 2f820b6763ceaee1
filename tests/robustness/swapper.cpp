// SPDX-License-Identifier: GPL-2.0-or-later
// Exchanges two names again and again, as someone who can write a folder
// might while a program works in it: renameat2 with RENAME_EXCHANGE, so that
// each name always exists and names one of the two entries.
//   quorlix-swapper SECONDS PATH_A PATH_B
// Ends after SECONDS, or earlier when killed; an exchange that fails (a name
// not there yet) is tried again.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SECONDS PATH_A PATH_B\n", argv[0]);
        return 2;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[1]));
    long exchanges = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 1000; ++i) {
            if (syscall(SYS_renameat2, AT_FDCWD, argv[2], AT_FDCWD, argv[3], RENAME_EXCHANGE) == 0)
                ++exchanges;
        }
    }
    std::printf("%ld\n", exchanges);
    return 0;
}
