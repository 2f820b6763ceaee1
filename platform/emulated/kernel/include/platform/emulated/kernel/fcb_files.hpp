// SPDX-License-Identifier: GPL-2.0-or-later
// The FCB file services (0Fh-17h, 21h-24h, 27h, 28h) over the drives: an
// FCB in a program's memory names a file in the current directory of its
// drive, through the same drive, confinement and 8.3 rules as a path. DOS's
// state of an open FCB is a number in its reserved bytes that stands for an
// open file of this table; every byte of an FCB or a transfer area is read
// and written through the machine's memory, its offsets wrapping in their
// segment and its addresses at 1 MiB, so that no FCB a program makes up
// reaches outside that memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/emulated/kernel/dos_name.hpp"
#include "platform/emulated/kernel/drive_folder.hpp"

namespace platform::emulated {

class Drives;
class Memory;

// A segment:offset in the machine's memory.
struct GuestAddress {
    uint16_t segment = 0;
    uint16_t offset = 0;
};

// What a block read or write (27h, 28h) did: AL and the records moved.
struct FcbBlockResult {
    uint8_t al;
    uint16_t records;
};

class FcbFiles {
  public:
    // Open FCBs at once, over all processes: beyond it an open fails.
    static constexpr size_t max_open = 64;

    FcbFiles(Memory& memory, Drives& drives) : memory_(memory), drives_(drives) {}

    // Each gives AL as DOS does: 00h done, FFh failed (not found, no
    // room); reads and writes 01h (end of file, disk full), 02h (the
    // transfer area would wrap at its segment's end), 03h (a partial
    // record, filled with zeros).
    uint8_t open(GuestAddress fcb, uint16_t owner);                                       // 0Fh
    uint8_t create(GuestAddress fcb, uint16_t owner);                                     // 16h
    uint8_t close(GuestAddress fcb);                                                      // 10h
    uint8_t find_first(GuestAddress fcb, GuestAddress transfer);                          // 11h
    uint8_t find_next(GuestAddress fcb, GuestAddress transfer);                           // 12h
    uint8_t erase(GuestAddress fcb);                                                      // 13h
    uint8_t rename(GuestAddress fcb);                                                     // 17h
    uint8_t read_sequential(GuestAddress fcb, GuestAddress transfer);                     // 14h
    uint8_t write_sequential(GuestAddress fcb, GuestAddress transfer);                    // 15h
    uint8_t read_random(GuestAddress fcb, GuestAddress transfer);                         // 21h
    uint8_t write_random(GuestAddress fcb, GuestAddress transfer);                        // 22h
    uint8_t file_size(GuestAddress fcb);                                                  // 23h
    void set_random_record(GuestAddress fcb);                                             // 24h
    FcbBlockResult read_block(GuestAddress fcb, GuestAddress transfer, uint16_t count);   // 27h
    FcbBlockResult write_block(GuestAddress fcb, GuestAddress transfer, uint16_t count);  // 28h

    // The files a process opened through FCBs, closed at its end.
    void close_owned_by(uint16_t owner);
    size_t open_count() const { return open_.size(); }

    // The name the last call worked on ("C:FOO.TXT"), for the trace.
    const std::string& last_name() const { return last_name_; }
    // How many bytes of the transfer area the calls since the last look
    // wrote, from its start; set back to 0.
    uint32_t take_transfer_written() {
        const uint32_t written = transfer_written_;
        transfer_written_ = 0;
        return written;
    }
    // The bytes from an FCB's first byte that a call may have written.
    static constexpr uint16_t written_span = 7 + 0x25;

  private:
    struct OpenFcb {
        uint32_t id;
        uint16_t owner;
        std::unique_ptr<DriveFile> file;
    };
    class Block;

    // The FCB's drive and name as a path, "C:NAME.EXT"; false when the
    // drive is not there or the name is none DOS would have.
    bool path_of(const Block& block, uint16_t name_field, bool wildcards, std::string& path);
    uint8_t open_as(GuestAddress fcb, uint16_t owner, bool make);
    // A read's end: the records read whole, and a last one read in part
    // filled with zeros.
    FcbBlockResult finish_read(uint8_t* data, uint32_t done, uint32_t bytes, uint16_t size);
    // The file at `path` opened (or made) for an FCB whose attribute byte is
    // `asked`; read-only files open for reading.
    DosResult<std::unique_ptr<DriveFile>> open_file(const std::string& path, uint8_t asked,
                                                    bool make);
    OpenFcb* find(const Block& block);
    // Record `number` of the FCB's file between the file and the transfer
    // area; `count` records at once for a block transfer.
    FcbBlockResult transfer(const Block& block, GuestAddress area, uint32_t number, uint16_t count,
                            bool write);
    uint8_t sequential(GuestAddress fcb, GuestAddress area, bool write);
    uint8_t random(GuestAddress fcb, GuestAddress area, bool write);
    FcbBlockResult block_transfer(GuestAddress fcb, GuestAddress area, uint16_t count, bool write);
    // A search's result as an unopened FCB in the transfer area, its state
    // kept in the searching FCB.
    void write_found(const Block& block, GuestAddress transfer, const uint8_t* record);
    // The names a search of the FCB's pattern finds, with their attributes.
    struct Found {
        FcbName name;
        uint8_t attributes;
    };
    bool matches(const Block& block, std::string& drive_prefix, std::vector<Found>& found);

    Memory& memory_;
    Drives& drives_;
    std::vector<OpenFcb> open_;
    uint32_t next_id_ = 1;
    std::string last_name_;
    uint32_t transfer_written_ = 0;
};

}  // namespace platform::emulated
