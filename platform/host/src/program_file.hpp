// SPDX-License-Identifier: GPL-2.0-or-later
// Program files of a host folder, opened, checked and held by one descriptor
// each, so that what is started is exactly what was checked.
#pragma once

#include <cstdint>
#include <string>

#include "platform/emulated/kernel/drive_folder.hpp"

namespace platform::host {

// A descriptor as the machine holds it: closed when the handle goes.
class DescriptorHandle final : public emulated::HostHandle {
  public:
    explicit DescriptorHandle(int fd) : fd_(fd) {}
    ~DescriptorHandle() override;
    DescriptorHandle(const DescriptorHandle&) = delete;
    DescriptorHandle& operator=(const DescriptorHandle&) = delete;
    int descriptor() const override { return fd_; }

  private:
    int fd_;
};

// Opens the single name `host_name` beneath `directory` as a program: no
// symbolic link followed, never blocking (a FIFO is refused, not waited on),
// and checked through that descriptor: a regular file with an execute bit
// whose first bytes make it an ELF program or a "#!" script. Else DOS's
// error: 2 when it is not there, 5 for a directory or a file that cannot be
// read, 0Bh for anything else.
emulated::DosResult<emulated::HostProgram> open_program_file(int directory,
                                                             const std::string& host_name);

}  // namespace platform::host
