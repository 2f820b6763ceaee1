// SPDX-License-Identifier: GPL-2.0-or-later
// The archive library's file and sink over DOS file handles.
#pragma once

#include <cstdint>

#include "archive/archive.hpp"
#include "platform/dos_files.hpp"

namespace unpack {

class DosArchiveFile final : public archive::ArchiveFile {
  public:
    DosArchiveFile(platform::DosFiles& files, uint16_t handle, uint32_t size)
        : files_(files), handle_(handle), size_(size) {}
    uint32_t size() override { return size_; }
    bool read_at(uint32_t offset, uint8_t* buffer, uint16_t count) override;

  private:
    platform::DosFiles& files_;
    uint16_t handle_;
    uint32_t size_;
};

// Writes to a created file; a write that DOS takes only in part means the
// disk is full.
class DosFileSink final : public archive::ByteSink {
  public:
    DosFileSink(platform::DosFiles& files, uint16_t handle) : files_(files), handle_(handle) {}
    bool write(const uint8_t* data, uint16_t count) override;
    bool disk_full() const { return disk_full_; }

  private:
    platform::DosFiles& files_;
    uint16_t handle_;
    bool disk_full_ = false;
};

}  // namespace unpack
