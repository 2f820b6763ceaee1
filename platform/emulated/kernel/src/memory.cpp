// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/emulated/kernel/country.hpp"

namespace platform::emulated {

namespace {
constexpr uint32_t wrapped_size = Memory::size - Memory::first_megabyte;
constexpr int read_write = PROT_READ | PROT_WRITE;

// Copies the pages of the first megabyte at `from` that hold anything but
// zeros to `to`, where all are zeros: the pages never touched are left
// untouched at both.
void copy_written(const uint8_t* from, uint8_t* to) {
    constexpr uint32_t page = 4096;
    for (uint32_t at = 0; at < Memory::first_megabyte; at += page) {
        const uint8_t* bytes = from + at;
        if (std::any_of(bytes, bytes + page, [](uint8_t b) { return b != 0; }))
            std::memcpy(to + at, bytes, page);
    }
}

// The first megabyte at `area` turned into shared pages with the same bytes,
// and its first 64 KiB mapped again right above it: a second mapping of the
// same pages, made by mremap from a size of 0 (no file, so no limit on file
// sizes applies). The shared pages are filled aside and then moved in, so
// that `area` keeps its bytes if anything fails.
bool wrap_without_file(uint8_t* area) {
    void* aside =
        mmap(nullptr, Memory::first_megabyte, read_write, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (aside == MAP_FAILED) return false;
    copy_written(area, static_cast<uint8_t*>(aside));
    if (mremap(aside, Memory::first_megabyte, Memory::first_megabyte, MREMAP_MAYMOVE | MREMAP_FIXED,
               area) == MAP_FAILED) {
        munmap(aside, Memory::first_megabyte);
        return false;
    }
    return mremap(area, 0, wrapped_size, MREMAP_MAYMOVE | MREMAP_FIXED,
                  area + Memory::first_megabyte) != MAP_FAILED;
}

// The same with a memory file mapped twice, for where mremap cannot map the
// same pages again (valgrind does not follow it).
bool wrap_with_file(uint8_t* area) {
    const int file = memfd_create("memory", MFD_CLOEXEC);
    if (file < 0) return false;
    void* aside = MAP_FAILED;
    if (ftruncate(file, Memory::first_megabyte) == 0)
        aside = mmap(nullptr, Memory::first_megabyte, read_write, MAP_SHARED, file, 0);
    bool mapped = false;
    if (aside != MAP_FAILED) {
        copy_written(area, static_cast<uint8_t*>(aside));
        munmap(aside, Memory::first_megabyte);
        mapped = mmap(area, Memory::first_megabyte, read_write, MAP_SHARED | MAP_FIXED, file, 0) !=
                     MAP_FAILED &&
                 mmap(area + Memory::first_megabyte, wrapped_size, read_write,
                      MAP_SHARED | MAP_FIXED, file, 0) != MAP_FAILED;
    }
    close(file);
    return mapped;
}

// Page-aligned, so that the CPU can take the same pages as its memory; the
// zero pages come from the system as they are touched, not all at start.
// Above 1 MiB nothing is mapped until the wrap is.
uint8_t* map_memory() {
    void* area = mmap(nullptr, Memory::size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) throw std::bad_alloc();
    if (mprotect(area, Memory::first_megabyte, read_write) != 0) {
        munmap(area, Memory::size);
        throw std::bad_alloc();
    }
    return static_cast<uint8_t*>(area);
}

static_assert(country::data_segment * 16u + country::place::end <= Memory::dos_data * 16u,
              "the country data and DOS's tables overlap");

// The word before the list of lists: the first header's segment.
constexpr uint32_t head = Memory::dos_data * 16u + Memory::list_of_lists - 2;

}  // namespace

Memory::Memory() : data_(map_memory()), arena_(data_.get(), head, arena_end) {
    arena_.reset(arena_start);
}

void Memory::reach_past_first_megabyte() const {
    if (wrapped_) return;
    if (!wrap_without_file(data_.get()) && !wrap_with_file(data_.get())) throw std::bad_alloc();
    wrapped_ = true;
}

void Memory::Free::operator()(uint8_t* p) const {
    munmap(p, size);
}

uint8_t Memory::byte(uint16_t segment, uint16_t offset) const {
    return data_[linear(segment, offset)];
}

void Memory::set_byte(uint16_t segment, uint16_t offset, uint8_t value) {
    data_[linear(segment, offset)] = value;
}

uint16_t Memory::word(uint16_t segment, uint16_t offset) const {
    return static_cast<uint16_t>(byte(segment, offset) |
                                 byte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void Memory::set_word(uint16_t segment, uint16_t offset, uint16_t value) {
    set_byte(segment, offset, static_cast<uint8_t>(value));
    set_byte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

bool Memory::contains(FarPtr p, uint16_t& segment, uint16_t& offset) const {
    const uint8_t* first = data_.get();
    if (p.segment_base < first || p.segment_base >= first + 0x100000) return false;
    const auto linear = static_cast<uint32_t>(p.segment_base - first);
    if (linear % 16 != 0) return false;
    segment = static_cast<uint16_t>(linear / 16);
    offset = p.offset;
    return true;
}

}  // namespace platform::emulated
