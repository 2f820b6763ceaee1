// Drives of the emulated PC: DOS paths, 8.3 names and the file services over
// host folders and the built-in drive Z:.
// (Interface sketch: the file-services work fills this in.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.hpp"

namespace platform::emulated {

struct DriveMount {
    char letter;              // 'A' to 'Y'
    std::string host_folder;  // the host folder the drive stands for
};

// What a program path given to load and execute names.
struct ExecTarget {
    enum class Kind { none, builtin, host_file } kind = Kind::none;
    std::string builtin_name;  // for builtin: the name on Z:, such as "COMMAND.COM"
    std::string host_path;     // for host_file: the host file
    uint16_t error = 2;        // for none: DOS's error code
};

class Drives {
public:
    explicit Drives(const std::vector<DriveMount>& mounts);

    void select_drive(uint8_t drive);
    uint8_t current_drive() const { return current_drive_; }

    // `dta` is the current transfer area; on failure `error` gets DOS's code.
    bool find_first(const char* pattern, uint8_t attributes, FarPtr dta, uint16_t& error);
    bool find_next(FarPtr dta, uint16_t& error);
    bool delete_file(const char* path, uint16_t& error);
    bool rename_file(const char* old_path, const char* new_path, uint16_t& error);

    // Resolves a program path for load and execute.
    ExecTarget resolve_program(const char* path);
    // The host folder of the current directory of the current drive ("" for Z:).
    std::string current_host_directory() const;

private:
    std::vector<DriveMount> mounts_;
    uint8_t current_drive_ = 2;
};

}  // namespace platform::emulated
