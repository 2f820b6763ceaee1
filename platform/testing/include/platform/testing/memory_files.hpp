// SPDX-License-Identifier: GPL-2.0-or-later
// A test double of the package programs' DOS file services: one drive C: held
// in memory, with folders, file times, a disk that can fill up, devices,
// scripted standard input and the standard output kept as text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_files.hpp"
#include "platform/find_record.hpp"

namespace testing_support {

// Thrown by end_program, which a test must not run past.
struct ProgramEnded {
    uint8_t return_code;
};

// `nodes` holds the contents and `handles_` the open files. A handle stores its file's key, not a
// pointer, and each access looks the node up again, so the key must stay in `nodes` while the
// handle is open. That is why deleting or renaming an open file throws.
class MemoryFiles final : public platform::DosFiles {
  public:
    struct Node {
        bool is_directory = false;
        bool read_only = false;
        std::vector<uint8_t> data;
        uint16_t time = 0;
        uint16_t date = 0;
    };

    // Paths are kept upper case, relative to the root, with '\' between parts.
    std::map<std::string, Node> nodes;
    // Filled by write_output alone; writes through a handle go to the node's data.
    std::string output;
    // Standard input: a redirected file, read to its end, or with
    // `input_is_console` the keyboard, which never ends (a test that reads
    // past its keys is wrong).
    std::string input;
    bool input_is_console = false;
    // Names DOS opens as devices in every folder, whatever the extension,
    // as drivers such as EMMXXXX0 add them; writing to one fails.
    std::set<std::string> devices{"CON", "NUL", "EMMXXXX0"};
    // An empty path makes program_path fail.
    std::string own_path = "C:\\VORTALIN.EXE";
    std::string tail;
    // Bytes the disk still takes.
    size_t free_bytes = SIZE_MAX;
    bool break_on = false;
    // Whether BREAK was on at each write to a file.
    std::vector<bool> break_on_at_writes;
    // Every rename, old and new path.
    std::vector<std::pair<std::string, std::string>> renames;

    // Gives the spellings of a path one key: "c:/docs/a.txt" becomes "C:\DOCS\A.TXT", then
    // "DOCS\A.TXT". The drive letter is dropped whatever it is, and a relative path counts from
    // the root, as no current folder is kept.
    static std::string key(const std::string& path) {
        std::string k;
        for (char c : path) k += c == '/' ? '\\' : (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (k.size() >= 2 && k[1] == ':') k.erase(0, 2);
        while (!k.empty() && k[0] == '\\') k.erase(0, 1);
        return k;
    }

    // Replaces any node of that name and checks no parent folder; a test adds the folders itself
    // with add_folder.
    void add_file(const std::string& path, const std::vector<uint8_t>& data) {
        nodes[key(path)] = Node{false, false, data, 0, 0};
    }
    void add_folder(const std::string& path) { nodes[key(path)].is_directory = true; }
    bool has(const std::string& path) const { return nodes.count(key(path)) != 0; }
    // Throws std::out_of_range if the path is absent, so a test asks has() first where that is
    // possible.
    const Node& node(const std::string& path) const { return nodes.at(key(path)); }
    size_t open_handles() const { return handles_.size(); }

    // The root has an empty key and cannot be made again; an existing name or a missing parent
    // also fails.
    bool make_directory(const char* path) override {
        const std::string k = key(path);
        if (k.empty() || nodes.count(k) != 0 || !parent_exists(k)) return false;
        nodes[k].is_directory = true;
        return true;
    }
    bool create_file(const char* path, uint16_t& handle) override {
        const std::string k = key(path);
        // Devices are tested before the folder, so "SUB\CON.TXT" opens CON even if SUB does not
        // exist.
        if (is_device(k)) return open_handle(k, true, handle);
        auto found = nodes.find(k);
        if (found != nodes.end() && (found->second.is_directory || found->second.read_only)) {
            return false;
        }
        if (k.empty() || !parent_exists(k)) return false;
        // An existing file is emptied here, and its time and date go back to 0.
        nodes[k] = Node{};
        return open_handle(k, true, handle);
    }
    bool open_file(const char* path, uint8_t mode, uint16_t& handle) override {
        const std::string k = key(path);
        if (is_device(k)) return open_handle(k, mode != platform::open_mode::read, handle);
        auto found = nodes.find(k);
        if (found == nodes.end() || found->second.is_directory) return false;
        return open_handle(k, mode != platform::open_mode::read, handle);
    }
    // erase returns the number of entries removed, so closing a handle twice gives false the
    // second time.
    bool close_file(uint16_t handle) override { return handles_.erase(handle) == 1; }
    bool read_file(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) override {
        done = 0;
        auto open = handles_.find(handle);
        if (open == handles_.end()) return false;
        if (is_device(open->second.key)) return true;
        const std::vector<uint8_t>& data = nodes.at(open->second.key).data;
        // Reaching the end is not an error: with 5 bytes of data, position 3 and count 4, `done`
        // is 2 and the call succeeds. The next read succeeds with 0.
        while (done < count && open->second.position < data.size()) {
            static_cast<uint8_t*>(buffer)[done++] = data[open->second.position++];
        }
        return true;
    }
    bool write_file(uint16_t handle, const void* data, uint16_t count, uint16_t& done) override {
        done = 0;
        auto open = handles_.find(handle);
        if (open == handles_.end() || !open->second.writable) return false;
        if (is_device(open->second.key)) return false;
        std::vector<uint8_t>& file = nodes.at(open->second.key).data;
        // Comes after the refusals, so a write to a bad handle, a read-only handle or a device
        // leaves no entry.
        break_on_at_writes.push_back(break_on);
        // A full disk still returns true, as DOS does, and shows only in `done`: with 3 bytes free
        // and a count of 10, `done` is 3. Callers must compare it with the count.
        while (done < count && free_bytes != 0) {
            // After a seek past the end the gap is filled with zeros: size 2 and position 5 grow
            // the file to 6 bytes, with bytes 2 to 4 zero.
            if (open->second.position >= file.size()) file.resize(open->second.position + 1);
            file[open->second.position++] = static_cast<const uint8_t*>(data)[done++];
            --free_bytes;
        }
        return true;
    }
    bool delete_file(const char* path) override {
        auto found = nodes.find(key(path));
        if (found == nodes.end() || found->second.is_directory || found->second.read_only) {
            return false;
        }
        for (const auto& [number, open] : handles_) {
            // Throws instead of returning false, so that the mistake stops the test and cannot
            // pass for an ordinary DOS failure.
            if (open.key == found->first) throw std::logic_error("deleting an open file");
        }
        free_bytes += found->second.data.size();
        nodes.erase(found);
        return true;
    }
    bool rename_file(const char* from, const char* to) override {
        const std::string old_key = key(from);
        const std::string new_key = key(to);
        auto found = nodes.find(old_key);
        if (found == nodes.end() || nodes.count(new_key) != 0 || !parent_exists(new_key) ||
            is_device(new_key)) {
            return false;
        }
        for (const auto& [number, open] : handles_) {
            if (open.key == old_key) throw std::logic_error("renaming an open file");
        }
        // Copied before the erase, which makes `found` invalid.
        Node moved = found->second;
        nodes.erase(found);
        nodes[new_key] = moved;
        // Holds the normalised keys, without drive or leading backslash, and only for renames that
        // succeeded.
        renames.emplace_back(old_key, new_key);
        return true;
    }
    bool seek_file(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) override {
        auto open = handles_.find(handle);
        if (open == handles_.end()) return false;
        int64_t base = 0;
        if (origin == platform::seek_origin::current) base = open->second.position;
        if (origin == platform::seek_origin::end) base = nodes.at(open->second.key).data.size();
        // Worked out in 64 bits so that a target before the start shows as negative: size 10,
        // origin end and offset -4 give 6, while offset -11 fails and leaves the position alone. A
        // target past the end is accepted; the file grows only when written.
        const int64_t target = base + offset;
        if (target < 0) return false;
        open->second.position = static_cast<size_t>(target);
        position = static_cast<uint32_t>(target);
        return true;
    }
    bool get_attributes(const char* path, uint8_t& attributes) override {
        auto found = nodes.find(key(path));
        if (found == nodes.end()) return false;
        attributes =
            static_cast<uint8_t>((found->second.is_directory ? platform::attribute::directory : 0) |
                                 (found->second.read_only ? platform::attribute::read_only : 0));
        return true;
    }
    // Handle 0 is standard input; a file's word holds its drive (2 = C:).
    bool device_info(uint16_t handle, uint16_t& info) override {
        constexpr uint16_t device = platform::device_info_bit::device;
        // Answered before the table is searched, since standard input has no entry in `handles_`.
        if (handle == 0) {
            info = input_is_console ? device | platform::device_info_bit::console_input : 2;
            return true;
        }
        auto open = handles_.find(handle);
        if (open == handles_.end()) return false;
        info = is_device(open->second.key) ? device : 2;
        return true;
    }
    // Takes effect at once, and later writes do not change the stamp.
    bool set_file_time(uint16_t handle, uint16_t time, uint16_t date) override {
        auto open = handles_.find(handle);
        if (open == handles_.end()) return false;
        Node& file = nodes.at(open->second.key);
        file.time = time;
        file.date = date;
        return true;
    }
    bool full_path(const char* path, char* full) override {
        const std::string text = "C:\\" + key(path);
        // At most 127 characters and the NUL, so `full` needs room for 128 bytes. The path need
        // not exist.
        if (text.size() >= 128) return false;
        text.copy(full, text.size());
        full[text.size()] = 0;
        return true;
    }
    bool break_checking() override { return break_on; }
    void set_break_checking(bool on) override { break_on = on; }
    void write_output(const char* text, uint16_t count) override { output.append(text, count); }
    bool read_input(uint8_t& byte) override {
        if (input_position_ >= input.size()) {
            // Only a redirected file reports its end by returning false.
            if (input_is_console) throw std::logic_error("the keyboard has no key left");
            return false;
        }
        byte = static_cast<uint8_t>(input[input_position_++]);
        return true;
    }
    bool program_path(char* path, uint16_t size) override {
        // The `>=` keeps a byte for the NUL: the 15 characters of "C:\VORTALIN.EXE" need a size of
        // at least 16.
        if (own_path.empty() || own_path.size() >= size) return false;
        own_path.copy(path, own_path.size());
        path[own_path.size()] = 0;
        return true;
    }
    void command_tail(char* text) override {
        // A longer tail is cut without notice; `text` needs up to 127 bytes with the NUL.
        const size_t length = std::min<size_t>(tail.size(), 126);
        tail.copy(text, length);
        text[length] = 0;
    }
    [[noreturn]] void end_program(uint8_t return_code) override { throw ProgramEnded{return_code}; }

  private:
    struct OpenFile {
        std::string key;
        size_t position;
        bool writable;
    };
    std::map<uint16_t, OpenFile> handles_;
    // DOS starts a program with handles 0 to 4 already open. Numbers count up and are not reused
    // on closing, so a stale handle is refused until the 16-bit counter wraps.
    uint16_t next_handle_ = 5;
    size_t input_position_ = 0;

    // DOS looks the base name up among the devices before the folder.
    bool is_device(const std::string& k) const {
        const size_t slash = k.rfind('\\');
        std::string base = slash == std::string::npos ? k : k.substr(slash + 1);
        // The extension is cut at the first dot, so "NUL.TXT" is looked up as "NUL"; without a dot
        // the whole name stays.
        base = base.substr(0, base.find('.'));
        return devices.count(base) != 0;
    }
    bool parent_exists(const std::string& k) const {
        const size_t slash = k.rfind('\\');
        // No backslash means the parent is the root, which has no node but always exists. For
        // "A\B\C" the node "A\B" must be a folder.
        if (slash == std::string::npos) return true;
        auto parent = nodes.find(k.substr(0, slash));
        return parent != nodes.end() && parent->second.is_directory;
    }
    // Always succeeds, with the position at 0, so callers make their checks first and return its
    // result directly.
    bool open_handle(const std::string& k, bool writable, uint16_t& handle) {
        handle = next_handle_++;
        handles_[handle] = OpenFile{k, 0, writable};
        return true;
    }
};

}  // namespace testing_support
