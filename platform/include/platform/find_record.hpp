// SPDX-License-Identifier: GPL-2.0-or-later
// The 43-byte record that find first and find next leave in the transfer
// area, read and written through a far pointer to its first byte. Its first
// 21 bytes are DOS's own: the emulated drives keep the search's state there.
#pragma once

#include <cstdint>

#include "platform/far.hpp"

namespace platform {

namespace attribute {
inline constexpr uint8_t read_only = 0x01;
inline constexpr uint8_t hidden = 0x02;
inline constexpr uint8_t system = 0x04;
inline constexpr uint8_t volume_label = 0x08;
inline constexpr uint8_t directory = 0x10;
inline constexpr uint8_t archive = 0x20;
}  // namespace attribute

class FindRecord {
  public:
    static constexpr uint16_t length = 43;
    static constexpr uint16_t state_size = 0x15;
    // The found name, NUL-terminated, in its 8.3 form.
    static constexpr uint16_t name_size = 13;
    // The search pattern of the state, as the 11 bytes of an FCB name.
    static constexpr uint16_t pattern_size = 11;
    // Where the name lies, for a program that reads it as text in its own
    // transfer area.
    static constexpr uint16_t name_offset = 0x1E;

    explicit FindRecord(FarPtr base) : base_(base) {}

    // What was found.
    uint8_t attribute() const { return far_get(at(attribute_offset)); }
    void set_attribute(uint8_t value) { far_set(at(attribute_offset), value); }
    bool is_directory() const { return (attribute() & attribute::directory) != 0; }
    uint16_t time() const { return far_get_word(at(time_offset)); }
    void set_time(uint16_t value) { far_set_word(at(time_offset), value); }
    uint16_t date() const { return far_get_word(at(date_offset)); }
    void set_date(uint16_t value) { far_set_word(at(date_offset), value); }
    uint32_t size() const { return far_get_dword(at(size_offset)); }
    void set_size(uint32_t value) { far_set_dword(at(size_offset), value); }
    FarPtr name() const { return at(name_offset); }

    // The search state, as the emulated drives keep it.
    uint8_t drive() const { return far_get(base_); }  // 1 = A
    void set_drive(uint8_t drive) { far_set(base_, drive); }
    FarPtr pattern() const { return at(pattern_offset); }
    uint8_t search_attributes() const { return far_get(at(search_attributes_offset)); }
    void set_search_attributes(uint8_t mask) { far_set(at(search_attributes_offset), mask); }
    uint32_t search_id() const { return far_get_dword(at(search_id_offset)); }
    void set_search_id(uint32_t id) { far_set_dword(at(search_id_offset), id); }
    // The entry that find next gives.
    uint32_t position() const { return far_get_dword(at(position_offset)); }
    void set_position(uint32_t position) { far_set_dword(at(position_offset), position); }

  private:
    static constexpr uint16_t pattern_offset = 0x01;
    static constexpr uint16_t search_attributes_offset = 0x0C;
    static constexpr uint16_t search_id_offset = 0x0D;
    static constexpr uint16_t position_offset = 0x11;
    static constexpr uint16_t attribute_offset = 0x15;
    static constexpr uint16_t time_offset = 0x16;
    static constexpr uint16_t date_offset = 0x18;
    static constexpr uint16_t size_offset = 0x1A;

    FarPtr at(uint16_t offset) const { return far_add(base_, offset); }

    FarPtr base_;
};

}  // namespace platform
