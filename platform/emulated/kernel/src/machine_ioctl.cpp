// SPDX-License-Identifier: GPL-2.0-or-later
// IOCTL (44h) as far as drives on host folders have it: device information
// words, input and output status, and a drive's media ID. A host folder has
// no device driver to send control strings to: those requests fail as DOS
// fails them for a driver without IOCTL support.
#include <cstring>

#include "platform/emulated/kernel/machine.hpp"

namespace platform::emulated {

namespace {

constexpr uint8_t console_index = 0;
constexpr uint16_t raw_bit = 0x0020;

// A drive's serial number: the same for the same folder at the same letter,
// from run to run (FNV-1a of both).
uint32_t serial_of(char letter, const std::string& folder) {
    uint32_t hash = 2166136261u;
    const auto mix = [&hash](char c) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u;
    };
    mix(letter);
    for (const char c : folder) mix(c);
    return hash;
}

}  // namespace

uint8_t Machine::drive_of(const char* path) const {
    const DosResult<std::string> full = drives_.full_path(path);
    if (!full || full->empty()) return drives_.current_drive();
    return static_cast<uint8_t>(dos_upper(full->front()) - 'A');
}

DosResult<> Machine::set_device_information(uint16_t handle, uint16_t information, CallNote& note) {
    DosResult<> set = file_index(handle).and_then([&](uint8_t index) -> DosResult<> {
        if (index != console_index && open_files_[index].device == 0)
            return dos_failure(dos_error::invalid_function);  // a file
        if ((information & 0xFF00) != 0) return dos_failure(dos_error::invalid_data);
        if (index == console_index) console_raw_ = information & raw_bit;
        return {};
    });
    if (note.on())
        note.add(" handle=" + Trace::hex16(handle) + " information=" + Trace::hex16(information));
    return set;
}

DosResult<bool> Machine::input_ready(uint16_t handle, CallNote& note) {
    DosResult<bool> ready = file_index(handle).and_then([&](uint8_t index) -> DosResult<bool> {
        if (index == console_index) return keyboard_.key_ready();
        const OpenFile& open = open_files_[index];
        if (open.device != 0) return false;  // NUL: never anything to read
        // A file is ready until its end.
        const DosResult<uint32_t> position = open.file->seek(1, 0);
        if (!position) return failure_of(position);
        const DosResult<uint32_t> end = open.file->seek(2, 0);
        if (!end) return failure_of(end);
        const DosResult<uint32_t> back = open.file->seek(0, static_cast<int32_t>(*position));
        if (!back) return failure_of(back);
        return *position < *end;
    });
    if (note.on())
        note.add(" handle=" + Trace::hex16(handle) +
                 (ready ? (*ready ? " -> ready" : " -> none") : std::string()));
    return ready;
}

DosResult<> Machine::output_ready(uint16_t handle, CallNote& note) {
    if (note.on()) note.add(" handle=" + Trace::hex16(handle));
    return file_index(handle).map([](uint8_t) {});
}

DosResult<uint8_t> Machine::ioctl_drive(uint8_t number) {
    const uint8_t drive = number == 0 ? drives_.current_drive() : static_cast<uint8_t>(number - 1);
    if (!drives_.has_drive(drive)) return dos_failure(dos_error::invalid_drive);
    return drive;
}

DosResult<MediaId> Machine::media_id(uint8_t number, CallNote& note) {
    DosResult<MediaId> id = ioctl_drive(number).map([&](uint8_t drive) {
        MediaId media{};
        const char letter = static_cast<char>('A' + drive);
        std::string folder;
        for (const DriveMount& mount : config_.drives)
            if (mount.letter == letter) folder = mount.host_folder;
        media.serial = serial_of(letter, folder);
        std::memcpy(media.label, "NO NAME    ", sizeof media.label);
        std::memcpy(media.file_system, "FAT16   ", sizeof media.file_system);
        return media;
    });
    if (note.on()) note.add(" drive=" + Trace::hex8(number));
    return id;
}

}  // namespace platform::emulated
