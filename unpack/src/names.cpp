#include "unpack/names.hpp"

#include "installer/strings.hpp"

namespace unpack {

namespace {

char path_byte(char c) {
    return c == '/' ? '\\' : installer::upper(c);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

bool same_dos_path(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (path_byte(*a) != path_byte(*b)) return false;
        if (*a == 0) return true;
    }
}

bool join_path(const char* folder, const char* name, char* path, uint16_t capacity) {
    uint16_t length = 0;
    auto put = [&](char c) {
        if (length + 1 >= capacity) return false;
        path[length++] = c;
        return true;
    };
    for (; *folder != 0; ++folder) {
        if (!put(*folder)) return false;
    }
    if (length != 0 && path[length - 1] != '\\' && path[length - 1] != ':' && !put('\\')) {
        return false;
    }
    for (; *name != 0; ++name) {
        if (!put(*name)) return false;
    }
    path[length] = 0;
    return true;
}

uint8_t split_words(char* text, const char** words, uint8_t capacity) {
    uint8_t count = 0;
    while (*text != 0) {
        while (is_blank(*text)) *text++ = 0;
        if (*text == 0) break;
        if (count == capacity) return static_cast<uint8_t>(capacity + 1);
        words[count++] = text;
        while (*text != 0 && !is_blank(*text)) ++text;
    }
    return count;
}

}  // namespace unpack
