// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/memory.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform::emulated {

namespace {
// Paragraphs a block of `paragraphs` takes, its arena header included.
uint32_t footprint(uint16_t paragraphs) {
    return paragraphs + 1u;
}
uint32_t block_end(const MemoryBlock& block) {
    return block.segment + uint32_t{block.paragraphs};
}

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

}  // namespace

// Page-aligned, so that the CPU can take the same pages as its memory; the
// zero pages come from the system as they are touched, not all at start.
// Above 1 MiB nothing is mapped until the wrap is.
Memory::Memory() {
    void* area = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) throw std::bad_alloc();
    data_.reset(static_cast<uint8_t*>(area));
    if (mprotect(area, first_megabyte, read_write) != 0) throw std::bad_alloc();
}

void Memory::reach_past_first_megabyte() const {
    if (wrapped_) return;
    if (!wrap_without_file(data_.get()) && !wrap_with_file(data_.get())) throw std::bad_alloc();
    wrapped_ = true;
}

void Memory::Free::operator()(uint8_t* p) const {
    munmap(p, size);
}

void Memory::write_chain() {
    uint32_t header = arena_start;
    uint32_t last = 0;
    const auto write = [&](uint32_t at, uint16_t owner, uint32_t paragraphs) {
        uint8_t* bytes = data_.get() + at * 16u;
        bytes[0] = 'M';
        bytes[1] = static_cast<uint8_t>(owner);
        bytes[2] = static_cast<uint8_t>(owner >> 8);
        bytes[3] = static_cast<uint8_t>(paragraphs);
        bytes[4] = static_cast<uint8_t>(paragraphs >> 8);
        last = at;
    };
    for (const MemoryBlock& block : blocks_) {
        if (block.segment - 1u > header) write(header, 0, block.segment - 2u - header);
        write(block.segment - 1u, block.owner, block.paragraphs);
        header = block_end(block);
    }
    if (arena_end > header) write(header, 0, arena_end - header - 1u);
    if (last != 0) data_[last * 16u] = 'Z';
}

uint16_t Memory::largest_resize(uint16_t segment) const {
    for (size_t i = 0; i < blocks_.size(); ++i) {
        if (blocks_[i].segment == segment)
            return static_cast<uint16_t>(std::min<uint32_t>(room_end(i) - segment, 0xFFFF));
    }
    return 0;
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

DosResult<uint16_t> Memory::allocate(uint16_t paragraphs, uint16_t owner) {
    uint32_t gap_start = arena_start;
    for (size_t i = 0; i <= blocks_.size(); ++i) {
        const uint32_t gap_end = i < blocks_.size() ? blocks_[i].segment - 1u : arena_end;
        if (gap_end >= gap_start && gap_end - gap_start >= footprint(paragraphs)) {
            const auto segment = static_cast<uint16_t>(gap_start + 1);
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(i),
                           MemoryBlock{segment, paragraphs, owner});
            write_chain();
            return segment;
        }
        if (i < blocks_.size()) gap_start = block_end(blocks_[i]);
    }
    return dos_failure(dos_error::not_enough_memory);
}

uint16_t Memory::largest_free() const {
    uint32_t largest = 0;
    uint32_t gap_start = arena_start;
    for (size_t i = 0; i <= blocks_.size(); ++i) {
        const uint32_t gap_end = i < blocks_.size() ? blocks_[i].segment - 1u : arena_end;
        if (gap_end > gap_start) largest = std::max(largest, gap_end - gap_start - 1);
        if (i < blocks_.size()) gap_start = block_end(blocks_[i]);
    }
    return static_cast<uint16_t>(std::min<uint32_t>(largest, 0xFFFF));
}

DosResult<uint16_t> Memory::allocate_largest(uint16_t owner) {
    const uint16_t largest = largest_free();
    if (largest == 0) return dos_failure(dos_error::not_enough_memory);
    // First fit of the largest size finds the first of the largest gaps.
    return allocate(largest, owner);
}

uint32_t Memory::room_end(size_t index) const {
    return index + 1 < blocks_.size() ? blocks_[index + 1].segment - 1u : arena_end;
}

std::vector<MemoryBlock>::iterator Memory::find(uint16_t segment) {
    return std::find_if(blocks_.begin(), blocks_.end(),
                        [segment](const MemoryBlock& b) { return b.segment == segment; });
}

DosResult<> Memory::resize(uint16_t segment, uint16_t paragraphs) {
    const auto it = find(segment);
    if (it == blocks_.end()) return dos_failure(dos_error::invalid_block);
    const auto index = static_cast<size_t>(it - blocks_.begin());
    if (segment + uint32_t{paragraphs} > room_end(index))
        return dos_failure(dos_error::not_enough_memory);
    it->paragraphs = paragraphs;
    write_chain();
    return {};
}

DosResult<> Memory::free(uint16_t segment) {
    const auto it = find(segment);
    if (it == blocks_.end()) return dos_failure(dos_error::invalid_block);
    blocks_.erase(it);
    write_chain();
    return {};
}

void Memory::free_owned_by(uint16_t owner) {
    std::erase_if(blocks_, [owner](const MemoryBlock& b) { return b.owner == owner; });
    write_chain();
}

DosResult<> Memory::set_owner(uint16_t segment, uint16_t owner) {
    const auto it = find(segment);
    if (it == blocks_.end()) return dos_failure(dos_error::invalid_block);
    it->owner = owner;
    write_chain();
    return {};
}

const MemoryBlock* Memory::block(uint16_t segment) const {
    for (const MemoryBlock& b : blocks_) {
        if (b.segment == segment) return &b;
    }
    return nullptr;
}

}  // namespace platform::emulated
