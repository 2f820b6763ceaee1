// SPDX-License-Identifier: GPL-2.0-or-later
// The two steps the dialogue hands over to: the directory listing before the
// prompt, and the installation after the answer Y.
#include "installer/installer.hpp"
#include "installer/screens.hpp"
#include "text/strings.hpp"

namespace installer {
namespace {

constexpr char blank_text[] = " ";
constexpr char cr_text[] = "\r";
constexpr char listing_command[] = "dir/w";
constexpr char first_leftover[] = "go-qrx.exe";
constexpr char second_leftover[] = "readme.qrx";
constexpr char archive_shipped_name[] = "vortalin.095";
constexpr char archive_runnable_name[] = "vortalin.exe";
constexpr char file_to_extract[] = "qrxsetup.exe";
constexpr char archive_command[] = "vortalin";
constexpr char marker_text[] = "\xff";
constexpr char setup_command[] = "qrxsetup";

// The text of a command tail starts at the second byte of the transfer area;
// the first is the count byte that run_command fills in.
char* tail_text(InstallerData& data) {
    return reinterpret_cast<char*>(&data.area.transfer_area[1]);
}

platform::FarPtr far_text(const char* text) {
    return platform::far_from_near(text);
}

// Starts a tail with a blank; the tails built here always begin so.
void start_tail(InstallerData& data) {
    text::copy_string(far_text(blank_text), far_text(tail_text(data)));
}

void add_to_tail(InstallerData& data, const char* text) {
    text::append_string(far_text(text), far_text(tail_text(data)));
}

}  // namespace

void list_directory(InstallerData& data) {
    start_tail(data);
    add_to_tail(data, cr_text);
    launcher::run_command(data.launcher, listing_command, tail_text(data));
}

void run_installation(InstallerData& data) {
    console::print_text(data.console, clear_screen_text);
    filecmd::delete_matches(data.files, first_leftover);
    filecmd::delete_matches(data.files, second_leftover);
    filecmd::rename_matches(data.files, archive_shipped_name, archive_runnable_name);

    // The searches above are over, so the transfer area is free for tails.
    start_tail(data);
    add_to_tail(data, file_to_extract);
    add_to_tail(data, blank_text);
    add_to_tail(data, cr_text);
    launcher::run_command(data.launcher, archive_command, tail_text(data));

    start_tail(data);
    add_to_tail(data, marker_text);
    add_to_tail(data, blank_text);
    add_to_tail(data, cr_text);
    launcher::run_command(data.launcher, setup_command, tail_text(data));

    data.area.dos->end_program(0);
    __builtin_unreachable();  // the virtual call hides its noreturn from the compiler
}

}  // namespace installer
