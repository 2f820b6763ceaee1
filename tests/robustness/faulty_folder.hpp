// SPDX-License-Identifier: GPL-2.0-or-later
// A drive folder that stands between the emulated PC and a real host folder
// and lets a test break it: a service that fails with a DOS error code from
// some call on, and actions of "someone else" that run on the host just
// before a delete or a rename reaches it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/emulated/kernel/drive_folder.hpp"

namespace robustness {

enum class Service { list, find, remove, rename };

class FaultyFolder final : public platform::emulated::DriveFolder {
  public:
    explicit FaultyFolder(std::shared_ptr<platform::emulated::DriveFolder> inner)
        : inner_(std::move(inner)) {}

    // From call number `from_call` (counted from 0) of `service` on, the call
    // fails with `error` and never reaches the host.
    void fail(Service service, uint16_t error, int from_call = 0) {
        faults_.push_back({service, error, from_call});
    }

    std::function<void(const std::string& name)> before_remove;
    std::function<void(const std::string& name, const std::string& new_name)> before_rename;

    platform::emulated::DosResult<platform::emulated::Listing> list(
        const platform::emulated::DosDirectory& directory) override {
        if (const auto error = injected(Service::list))
            return platform::emulated::dos_failure(*error);
        return inner_->list(directory);
    }
    platform::emulated::DosResult<platform::emulated::FolderEntry> find(
        const platform::emulated::DosDirectory& directory, const std::string& name) override {
        if (const auto error = injected(Service::find))
            return platform::emulated::dos_failure(*error);
        return inner_->find(directory, name);
    }
    platform::emulated::DosResult<> remove(const platform::emulated::DosDirectory& directory,
                                           const std::string& name,
                                           std::string_view spelling) override {
        if (before_remove) before_remove(name);
        if (const auto error = injected(Service::remove))
            return platform::emulated::dos_failure(*error);
        return inner_->remove(directory, name, spelling);
    }
    platform::emulated::DosResult<> rename(const platform::emulated::DosDirectory& directory,
                                           const std::string& name, std::string_view spelling,
                                           const platform::emulated::DosDirectory& new_directory,
                                           const std::string& new_name) override {
        if (before_rename) before_rename(name, new_name);
        if (const auto error = injected(Service::rename))
            return platform::emulated::dos_failure(*error);
        return inner_->rename(directory, name, spelling, new_directory, new_name);
    }
    std::string host_path(const platform::emulated::DosDirectory& directory,
                          const std::string& name) override {
        return inner_->host_path(directory, name);
    }
    std::optional<platform::DiskSpace> free_space() override { return inner_->free_space(); }
    platform::emulated::DosResult<platform::emulated::HostProgram> open_program(
        const platform::emulated::DosDirectory& directory, const std::string& name) override {
        // Opening a program looks its name up: a failing find fails it too.
        if (const auto error = injected(Service::find))
            return platform::emulated::dos_failure(*error);
        return inner_->open_program(directory, name);
    }
    std::unique_ptr<platform::emulated::HostHandle> open_working_directory(
        const platform::emulated::DosDirectory& directory) override {
        return inner_->open_working_directory(directory);
    }

  private:
    struct Fault {
        Service service;
        uint16_t error;
        int from_call;
    };

    // The error this call of `service` fails with, if any.
    std::optional<uint16_t> injected(Service service) {
        const int call = calls_[static_cast<int>(service)]++;
        for (const Fault& fault : faults_) {
            if (fault.service == service && call >= fault.from_call) return fault.error;
        }
        return std::nullopt;
    }

    std::shared_ptr<platform::emulated::DriveFolder> inner_;
    std::vector<Fault> faults_;
    int calls_[4] = {};
};

}  // namespace robustness
