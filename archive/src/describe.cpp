// SPDX-License-Identifier: GPL-2.0-or-later
// The text of each result, for callers that show it as it stands.
#include "archive/archive.hpp"

namespace archive {

// The texts are string literals: they last as long as the program, need no buffer and no release,
// and a caller may keep the pointer.
const char* describe(Result result) {
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out a new Result that has no text here.
    switch (result) {
        case Result::ok:
            return "ok";
        case Result::truncated:
            return "truncated data";
        case Result::corrupt:
            return "corrupt data";
        case Result::crc_mismatch:
            return "CRC mismatch";
        case Result::size_mismatch:
            return "size mismatch";
        case Result::unsupported_method:
            return "unsupported compression method";
        case Result::unsupported:
            return "multi-disk archive, not supported";
        case Result::encrypted:
            return "encrypted, not supported";
        case Result::too_large:
            return "needs sizes over 4 GiB (ZIP64), not supported";
        case Result::overlapping:
            return "overlaps another member's data";
        case Result::bad_directory:
            return "the directory does not match its end record";
        case Result::bad_name:
            return "unsafe or invalid member name";
        case Result::not_an_archive:
            return "not a ZIP archive";
        case Result::read_failed:
            return "read error";
        case Result::write_failed:
            return "write error";
    }
    // Reached only by a value that is no enumerator, which the uint8_t underneath allows: the
    // enumerators run from 0 to 14, so a Result cast from 15 ends here.
    return "unknown result";
}

}  // namespace archive
