// SPDX-License-Identifier: GPL-2.0-or-later
#include "unpack/programs.hpp"

#include "platform/find_record.hpp"
#include "text/strings.hpp"
#include "unpack/console.hpp"
#include "unpack/names.hpp"

namespace unpack {

namespace {

// Runs the package's two DOS programs, which differ in how they fill a Request before both call
// extract. The self-extractor takes it from its command line and names its own file as the
// archive; the setup uses fixed values and lists the installed files afterwards. The request holds
// pointers, not copies, so the strings in ProgramData must stay unchanged until extract returns.
constexpr uint8_t max_words = 24;

// Tests the first two characters only, so the caller decides what may follow. A lone "-" is no
// option, as its second byte is the NUL.
bool is_option(const char* word, char letter) {
    return (word[0] == '-' || word[0] == '/') && text::upper(word[1]) == letter;
}

Outcome usage(platform::DosFiles& files) {
    write_line(files, "usage: VORTALIN [-o] [-d FOLDER] [NAME...]");
    write_line(files, "  Extracts NAME (every member without a NAME) into FOLDER or the");
    write_line(files, "  current directory; -o replaces existing files without asking.");
    return Outcome::usage;
}

// Fills the request from the command tail's words; false on a bad word.
bool parse_options(const char** words, uint8_t count, Request& request) {
    for (uint8_t i = 0; i < count; ++i) {
        const char* word = words[i];
        // "-ox" fails this test and is refused further down as an unknown option.
        if (is_option(word, 'O') && word[2] == 0) {
            request.overwrite = true;
        } else if (is_option(word, 'D')) {
            if (word[2] != 0) {
                request.target = word + 2;
            } else if (++i < count) {
                request.target = words[i];
            } else {
                return false;
            }
        } else if (word[0] == '-' || word[0] == '/') {
            // A 17th name is refused, as `selected` holds 16.
            return false;
        } else if (request.selected_count == max_selected) {
            return false;
        } else {
            request.selected[request.selected_count++] = word;
        }
    }
    return true;
}

}  // namespace

Outcome run_self_extractor(platform::DosFiles& files, ProgramData& data) {
    data.request = Request{};
    data.request.target = "";
    data.request.verbose = true;
    files.command_tail(data.tail);
    const char* words[max_words];
    const uint8_t count = split_words(data.tail, words, max_words);
    // 25 stands for too many words; testing it first keeps parse_options inside the array.
    if (count > max_words || !parse_options(words, count, data.request)) return usage(files);
    if (!files.program_path(data.program_path, sizeof data.program_path)) {
        write_line(files, "error: DOS gives no path of this program (DOS 3.0 or later needed).");
        return Outcome::archive_failed;
    }
    data.request.archive_path = data.program_path;
    return extract(files, data.request, data.work);
}

namespace {

constexpr const char* archive_name = "VORTALIN.EXE";
constexpr const char* package_folder = "QUORLIX";

bool started_by_installer(platform::DosFiles& files, ProgramData& data) {
    files.command_tail(data.tail);
    const char* words[2];
    // A count of exactly 1 is required before words[0] is read, since an empty tail fills no word.
    // The cast matters where char is signed: the byte FFh would then compare as -1.
    return split_words(data.tail, words, 2) == 1 && static_cast<uint8_t>(words[0][0]) == 0xFF &&
           words[0][1] == 0;
}

// QUORLIX\ there or made; false with a message otherwise.
bool ready_package_folder(platform::DosFiles& files) {
    uint8_t attributes = 0;
    if (files.get_attributes(package_folder, attributes)) {
        if ((attributes & platform::attribute::directory) != 0) return true;
        write_line(files, "QRXSETUP: ", package_folder,
                   " exists and is not a folder; nothing installed.");
        return false;
    }
    if (files.make_directory(package_folder)) return true;
    write_line(files, "QRXSETUP: cannot make the folder ", package_folder, "; nothing installed.");
    return false;
}

void list_installed(platform::DosFiles& files, const Workspace& work) {
    write_line(files, "THE QUORLIX is installed in ", package_folder, ":");
    // Steps over packed names: "A" and "BC" take five bytes with their NULs, so `i` goes 0, 2, 5
    // and stops.
    for (uint16_t i = 0; i < work.extracted_length;) {
        const char* name = work.extracted + i;
        write_line(files, "  ", name);
        while (work.extracted[i] != 0) ++i;
        ++i;
    }
}

}  // namespace

Outcome run_setup(platform::DosFiles& files, ProgramData& data) {
    if (!started_by_installer(files, data)) {
        write_line(files, "QRXSETUP: this is the setup program of THE QUORLIX.");
        write_line(files, "QRXSETUP: INSTALL starts it; run INSTALL instead.");
        return Outcome::usage;
    }
    uint8_t attributes = 0;
    // Checked before the folder is made, so a missing archive leaves no empty QUORLIX behind.
    if (!files.get_attributes(archive_name, attributes) ||
        (attributes & platform::attribute::directory) != 0) {
        write_line(files, "QRXSETUP: ", archive_name,
                   " not found in the current directory; nothing installed.");
        return Outcome::archive_failed;
    }
    if (!ready_package_folder(files)) return Outcome::write_failed;
    write_line(files, "Installing THE QUORLIX into ", package_folder, " ...");
    data.request = Request{};
    data.request.archive_path = archive_name;
    data.request.target = package_folder;
    data.request.selected[0] = "QRXSETUP.EXE";
    data.request.selected_count = 1;
    // Turns the one selected name into the one left out.
    data.request.exclude_selected = true;
    // Keeps the installation free of questions when files from an earlier one are there.
    data.request.overwrite = true;
    const Outcome outcome = extract(files, data.request, data.work);
    if (outcome != Outcome::ok) {
        write_line(files,
                   "QRXSETUP: the archive could not be extracted; the installation is "
                   "incomplete.");
        return outcome;
    }
    // Extraction can succeed without writing a file, for instance when the archive holds only
    // QRXSETUP.EXE.
    if (data.work.extracted_length == 0) {
        write_line(files, "QRXSETUP: the archive holds nothing to install; nothing installed.");
        return Outcome::archive_failed;
    }
    list_installed(files, data.work);
    return Outcome::ok;
}

}  // namespace unpack
