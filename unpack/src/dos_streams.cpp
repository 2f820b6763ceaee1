// SPDX-License-Identifier: GPL-2.0-or-later
#include "dos_streams.hpp"

namespace unpack {

bool DosArchiveFile::read_at(uint32_t offset, uint8_t* buffer, uint16_t count) {
    uint32_t position = 0;
    if (!files_.seek_file(handle_, platform::seek_origin::start, static_cast<int32_t>(offset),
                          position) ||
        position != offset) {
        return false;
    }
    // DOS reads a file in full up to its end, so a short read is the end.
    uint16_t done = 0;
    return files_.read_file(handle_, buffer, count, done) && done == count;
}

bool DosFileSink::write(const uint8_t* data, uint16_t count) {
    uint16_t done = 0;
    if (!files_.write_file(handle_, data, count, done)) return false;
    if (done != count) {
        disk_full_ = true;
        return false;
    }
    return true;
}

}  // namespace unpack
