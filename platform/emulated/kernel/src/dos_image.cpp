// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/dos_image.hpp"

#include <algorithm>

#include "platform/emulated/kernel/memory.hpp"

namespace platform::emulated {

namespace {

// parse_dos_image reads header words up to offset 18h, so a file of at least this size keeps each
// of those reads inside the vector.
constexpr uint32_t header_fields = 0x1C;
constexpr uint32_t page_size = 512;
constexpr uint16_t psp_paragraphs = 0x10;

// Reads a little-endian word, 34h 12h giving 1234h. It checks no bounds; the caller must have made
// sure that offset + 1 is inside.
uint16_t word_at(const std::vector<uint8_t>& bytes, uint32_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

}  // namespace

bool is_mz(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 2 &&
           ((bytes[0] == 'M' && bytes[1] == 'Z') || (bytes[0] == 'Z' && bytes[1] == 'M'));
}

// A file without the MZ signature is taken as a COM image if its size allows, an empty one
// included, and keeps the default format. For an MZ file the bytes are moved into the image last,
// since word_at still reads them until then.
DosResult<DosImage> parse_dos_image(std::vector<uint8_t> bytes) {
    DosImage image;
    if (!is_mz(bytes)) {
        if (bytes.size() > max_com_size) return dos_failure(dos_error::invalid_format);
        image.bytes = std::move(bytes);
        return image;
    }
    if (bytes.size() < header_fields) return dos_failure(dos_error::invalid_format);
    image.format = DosImage::Format::mz;
    const uint16_t last_page = word_at(bytes, 2);
    const uint16_t pages = word_at(bytes, 4);
    image.relocation_count = word_at(bytes, 6);
    image.load_start = uint32_t{word_at(bytes, 8)} * 16;
    image.min_paragraphs = word_at(bytes, 0x0A);
    image.stack_segment = word_at(bytes, 0x0E);
    image.stack_pointer = word_at(bytes, 0x10);
    image.instruction_pointer = word_at(bytes, 0x14);
    image.code_segment = word_at(bytes, 0x16);
    image.relocation_start = word_at(bytes, 0x18);
    // The page count includes a last page that may be partly used: 3 pages with 100 bytes in the
    // last give 1536 - 412 = 1124. A last-page value of 0 means that the page is full.
    uint32_t file_end = uint32_t{pages} * page_size;
    if (last_page != 0 && pages != 0) file_end -= page_size - (last_page % page_size);
    // A file shorter than its header says is loaded as far as it goes; bytes past the header's end
    // are not loaded.
    file_end = std::min<uint32_t>(file_end, static_cast<uint32_t>(bytes.size()));
    // The first test on load_start keeps the subtraction below from wrapping. The table must lie
    // wholly in the file because place_image reads its entries without a check.
    if (pages == 0 || image.load_start > file_end ||
        image.relocation_start + uint32_t{image.relocation_count} * 4 > bytes.size())
        return dos_failure(dos_error::invalid_format);
    image.load_size = file_end - image.load_start;
    // What conventional memory could never hold is no program.
    if (image.load_size > 0xA0000 - 0x7000) return dos_failure(dos_error::invalid_format);
    image.bytes = std::move(bytes);
    return image;
}

// Rounds up to whole paragraphs, so 257 bytes take 17. The program segment prefix is not in the
// sum, and an MZ total too large for 16 bits is held at FFFFh instead of wrapping to a small one.
uint16_t image_paragraphs(const DosImage& image) {
    if (image.format == DosImage::Format::com)
        return static_cast<uint16_t>((image.bytes.size() + 15) / 16);
    const uint32_t paragraphs = (image.load_size + 15) / 16 + image.min_paragraphs;
    return static_cast<uint16_t>(std::min<uint32_t>(paragraphs, 0xFFFF));
}

// block_paragraphs is counted from psp, prefix included, and the block must already have room for
// the image. The result holds the CS:IP and SS:SP that execute starts the CPU with.
ProgramEntry16 place_image(const DosImage& image, Memory& memory, uint16_t psp,
                           uint16_t block_paragraphs) {
    uint8_t* base = memory.base();
    if (image.format == DosImage::Format::com) {
        std::copy(image.bytes.begin(), image.bytes.end(), base + psp * 16u + 0x100);
        // The stack at the top of the segment, or of the block when it is
        // smaller, with a 0 word: a RET goes to INT 20h at the prefix's start.
        const uint32_t top = std::min<uint32_t>(uint32_t{block_paragraphs} * 16, 0x10000) - 2;
        memory.set_word(psp, static_cast<uint16_t>(top), 0);
        return {psp, 0x100, psp, static_cast<uint16_t>(top)};
    }
    // The image follows the prefix, and its segments count from here: with psp 1000h, load is
    // 1010h and a relocated word of 0002h becomes 1012h.
    const auto load = static_cast<uint16_t>(psp + psp_paragraphs);
    const auto first = image.bytes.begin() + image.load_start;
    std::copy(first, first + image.load_size, base + load * 16u);
    for (uint16_t i = 0; i < image.relocation_count; ++i) {
        const uint32_t entry = image.relocation_start + i * 4u;
        const uint16_t offset = word_at(image.bytes, entry);
        const uint16_t segment = word_at(image.bytes, entry + 2);
        const uint32_t at = (uint32_t{load} + segment) * 16 + offset;
        // A relocation outside the program's own block is passed over.
        if (at + 2 > (uint32_t{psp} + block_paragraphs) * 16) continue;
        const uint16_t value = static_cast<uint16_t>(base[at] | base[at + 1] << 8);
        const auto moved = static_cast<uint16_t>(value + load);
        base[at] = static_cast<uint8_t>(moved);
        base[at + 1] = static_cast<uint8_t>(moved >> 8);
    }
    return {static_cast<uint16_t>(load + image.code_segment), image.instruction_pointer,
            static_cast<uint16_t>(load + image.stack_segment), image.stack_pointer};
}

}  // namespace platform::emulated
