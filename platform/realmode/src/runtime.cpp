// SPDX-License-Identifier: GPL-2.0-or-later
// What g++ expects of a freestanding program: the block copy and fill calls it
// may emit for large copies, and the handler of a call to a pure virtual
// function. Written as string instructions, which also keeps the compiler
// from turning a loop here back into a call of the same function.
#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
    void* d = destination;
    asm volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(count) : : "memory");
    return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
    if (destination <= source) return memcpy(destination, source, count);
    char* d = static_cast<char*>(destination) + count - 1;
    const char* s = static_cast<const char*>(source) + count - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
    return destination;
}

void* memset(void* destination, int value, size_t count) {
    void* d = destination;
    asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
    return destination;
}

int memcmp(const void* first, const void* second, size_t count) {
    const auto* a = static_cast<const uint8_t*>(first);
    const auto* b = static_cast<const uint8_t*>(second);
    for (; count != 0; --count, ++a, ++b) {
        if (*a != *b) return *a - *b;
    }
    return 0;
}

// Cannot happen in a correct build; end the program rather than jump anywhere.
[[noreturn]] void __cxa_pure_virtual() {
    asm volatile("int $0x21" : : "a"(0x4CFF));
    __builtin_unreachable();
}

}  // extern "C"
