// TEMPORARY stand-in until the file services land: no drive has any file.
#include "platform/emulated/drives.hpp"

namespace platform::emulated {

namespace {
constexpr uint16_t file_not_found = 2;
constexpr uint16_t no_more_files = 18;
}  // namespace

Drives::Drives(const std::vector<DriveMount>& mounts) : mounts_(mounts) {}

void Drives::select_drive(uint8_t drive) {
    if (drive < 26) current_drive_ = drive;
}

bool Drives::find_first(const char*, uint8_t, FarPtr, uint16_t& error) {
    error = no_more_files;
    return false;
}

bool Drives::find_next(FarPtr, uint16_t& error) {
    error = no_more_files;
    return false;
}

bool Drives::delete_file(const char*, uint16_t& error) {
    error = file_not_found;
    return false;
}

bool Drives::rename_file(const char*, const char*, uint16_t& error) {
    error = file_not_found;
    return false;
}

ExecTarget Drives::resolve_program(const char*) {
    return {};
}

std::string Drives::current_host_directory() const {
    return {};
}

}  // namespace platform::emulated
