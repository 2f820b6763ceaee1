// SPDX-License-Identifier: GPL-2.0-or-later
/* quorlix-bench-rename-loop [--sorted] [--checked] FOLDER EXTENSION
 * NEW_EXTENSION: the least a rename of every *.EXTENSION file costs: one pass
 * over the folder, then one renameat2 with RENAME_NOREPLACE per file to its
 * upper-case name with NEW_EXTENSION, as REN gives it. Case is ignored in
 * EXTENSION. The files are renamed in the order the folder lists them, or
 * with --sorted in name order, the order of a DOS search. --checked makes
 * the calls a DOS rename makes around that, with nothing else: fstatat and
 * the DOS attributes' getxattrat of each file as the search lists it, then
 * once every name of the folder read again, watched by inotify, and before
 * each rename fstatat of the file and a read of the reports. */
#define _GNU_SOURCE
#include <ctype.h>
#include <errno.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
#endif

/* The names of FOLDER that end in ".EXTENSION", one after the other, each
 * ended by a NUL; NULL when the folder cannot be read. */
static char* matching_names(DIR* folder, const char* extension, size_t* count) {
    size_t used = 0, size = 1 << 16;
    char* names = malloc(size);
    const size_t extension_length = strlen(extension);
    struct dirent* entry;
    *count = 0;
    while (names != NULL && (entry = readdir(folder)) != NULL) {
        const size_t length = strlen(entry->d_name);
        if (length <= extension_length + 1 || entry->d_name[length - extension_length - 1] != '.' ||
            strcasecmp(entry->d_name + length - extension_length, extension) != 0)
            continue;
        if (used + length + 1 > size) {
            size *= 2;
            char* grown = realloc(names, size);
            if (grown == NULL) free(names);
            names = grown;
            if (names == NULL) break;
        }
        memcpy(names + used, entry->d_name, length + 1);
        used += length + 1;
        ++*count;
    }
    return names;
}

static int by_name(const void* a, const void* b) {
    return strcmp(*(char* const*)a, *(char* const*)b);
}

/* The names one after the other, in name order when `sorted`. */
static char** in_order(char* names, size_t count, int sorted) {
    char** order = malloc((count + 1) * sizeof *order);
    if (order == NULL) return NULL;
    for (size_t i = 0; i < count; ++i, names += strlen(names) + 1) order[i] = names;
    if (sorted) qsort(order, count, sizeof *order, by_name);
    return order;
}

/* getxattrat(2), Linux 6.13 and later. */
struct xattr_arguments {
    unsigned long long value;
    unsigned size, flags;
};

static void read_attributes(int folder, const char* name) {
    char value[64];
    struct xattr_arguments arguments = {(unsigned long long)(size_t)value, sizeof value, 0};
    syscall(464, folder, name, AT_SYMLINK_NOFOLLOW, "user.DOSATTRIB", &arguments,
            sizeof arguments);
}

/* What the search looks at for every file it lists. */
static void list_checked(int folder, char** order, size_t count) {
    struct stat status;
    for (size_t i = 0; i < count; ++i) {
        fstatat(folder, order[i], &status, AT_SYMLINK_NOFOLLOW);
        read_attributes(folder, order[i]);
    }
}

/* The reports of FOLDER's changes; -1 where there are none. */
static int watch_folder(int folder) {
    const int reports = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", folder);
    if (reports >= 0 && inotify_add_watch(reports, path, IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                                             IN_MOVED_TO | IN_DELETE_SELF) < 0) {
        close(reports);
        return -1;
    }
    return reports;
}

int main(int argc, char** argv) {
    int sorted = 0, checked = 0;
    for (; argc > 1 && strncmp(argv[1], "--", 2) == 0; --argc, ++argv) {
        if (strcmp(argv[1], "--sorted") == 0) {
            sorted = 1;
        } else if (strcmp(argv[1], "--checked") == 0) {
            checked = 1;
        } else {
            break;
        }
    }
    if (argc != 4) {
        fprintf(stderr, "usage: quorlix-bench-rename-loop [--sorted] [--checked] FOLDER "
                        "EXTENSION NEW_EXTENSION\n");
        return 2;
    }
    const int folder = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* stream = folder < 0 ? NULL : fdopendir(dup(folder));
    size_t count = 0;
    char* names = stream == NULL ? NULL : matching_names(stream, argv[2], &count);
    char** order = names == NULL ? NULL : in_order(names, count, sorted);
    if (order == NULL) {
        perror(argv[1]);
        return 1;
    }
    int reports = -1;
    if (checked) {
        list_checked(folder, order, count);
        /* The reports, then every name once more for the check of case twins. */
        reports = watch_folder(folder);
        DIR* again = fdopendir(dup(folder));
        size_t names_again = 0;
        if (reports < 0 || again == NULL) {
            perror("inotify");
            return 1;
        }
        rewinddir(again);
        while (readdir(again) != NULL) ++names_again;
        closedir(again);
    }
    int failed = 0;
    char new_name[256];
    char report_buffer[4096 + sizeof(struct inotify_event) + 256];
    struct stat status;
    for (size_t i = 0; i < count; ++i) {
        const char* name = order[i];
        const size_t base = strlen(name) - strlen(argv[2]);
        if (base + strlen(argv[3]) >= sizeof new_name) {
            failed = 1;
            continue;
        }
        for (size_t j = 0; j < base; ++j) new_name[j] = (char)toupper((unsigned char)name[j]);
        strcpy(new_name + base, argv[3]);
        if (checked) {
            fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW);
            if (read(reports, report_buffer, sizeof report_buffer) < 0 && errno != EAGAIN)
                failed = 1;
        }
        if (syscall(SYS_renameat2, folder, name, folder, new_name, RENAME_NOREPLACE) != 0)
            failed = 1;
    }
    if (reports >= 0) close(reports);
    free(order);
    free(names);
    closedir(stream);
    close(folder);
    return failed;
}
