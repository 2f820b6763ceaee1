// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontend/command_line.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "frontend/folder_path.hpp"
#include "help_text.hpp"
#include "option_reading.hpp"
#include "platform/emulated/kernel/machine.hpp"
#include "platform/host/code_pages.hpp"
#include "platform/host/host_folder.hpp"
#include "platform/host/shown_text.hpp"
#include "platform/host/terminal.hpp"
#include "text/strings.hpp"

#ifndef QUORLIX_VERSION
// A build that defines no version still compiles; --version then prints this word behind the
// program's name.
#define QUORLIX_VERSION "unknown"
#endif

namespace frontend {

using namespace platform::host;

namespace {

// The copyright and licence as --version names them, in the words GNU
// programs use (help2man makes the man page's COPYRIGHT of them).
constexpr const char* licence_text =
    "Copyright (C) 2026 The QUORLIX Install developers.\n"
    "License GPLv2+: GNU GPL version 2 or later "
    "<https://gnu.org/licenses/old-licenses/gpl-2.0.html>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

// A command line that the options do not take: the message, then a pointer
// to --help.
struct BadUsage {
    std::string message;
};

// A command line whose values cannot be used: the message alone.
struct BadCommandLine {
    // Thrown only from take_values and what it calls, after read_options and check_values are
    // done, so a command line with faults of both kinds is answered with the BadUsage one.
    std::string message;
};

constexpr const char* arguments_help =
    "Arguments; each goes into the DOS command tail behind one blank. The options end at the "
    "first argument (or at --): what follows, options included, goes to DOS as it is";

// Compares without regard to case. The std::equal that takes both ends also compares the lengths,
// so PATH does not match PATHS, while two empty names do match.
bool same_name(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return text::upper(x) == text::upper(y); });
}

// Splits at the second character, so "d=/srv/a=b" gives the letter D and the folder "/srv/a=b".
// Throws BadCommandLine for a wrong form and for a folder that cannot be opened.
emulated::DriveMount parse_drive(const std::string& text) {
    // The cast matters because toupper is undefined for the negative values that a plain char
    // above 127 can have. Empty text gives '\0', which lies outside A to Y.
    char letter =
        text.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    // Tested before the general form, which would refuse Z as well but could not say why.
    if (letter == 'Z' && text.size() >= 2 && text[1] == '=') {
        throw BadCommandLine{"--drive " + text +
                             ": Z: is the emulated PC's built-in drive; take a letter from A to Y"};
    }
    // Three characters are the least that name a folder: "C=" is refused, "C=." passes. The size
    // is tested first so that text[1] exists, and folder[0] below relies on it too.
    if (text.size() < 3 || text[1] != '=' || letter < 'A' || letter > 'Y') {
        throw BadCommandLine{"--drive takes LETTER=FOLDER with a letter from A to Y, not \"" +
                             text + "\""};
    }
    const std::string folder = text.substr(2);
    // A folder that starts with "/" needs no base, so the current folder is asked for only when
    // the given one is relative.
    const std::string path = normal_path(folder[0] == '/' ? "" : current_folder(), folder);
    // The folder is opened here, once: the drive is what this opened, and
    // one that cannot be opened is no drive to run on.
    HostResult<std::shared_ptr<HostFolder>> opened = HostFolder::open(folder);
    if (!opened) throw BadCommandLine{"--drive " + text + ": " + opened.error()};
    return {letter, path, std::move(*opened)};
}

// C: when no --drive gives it: the folder this program was started in.
emulated::DriveMount current_folder_drive() {
    // The mount records the folder's full name, while the opening below goes through ".".
    const std::string path = current_folder();
    HostResult<std::shared_ptr<HostFolder>> opened = HostFolder::open(".");
    if (!opened) {
        throw BadCommandLine{"the current folder cannot be drive C: " + opened.error() +
                             " (--drive C=FOLDER names another)"};
    }
    return {'C', path, std::move(*opened)};
}

// Keeps each letter at most once in the list: a mount that has the letter already is dropped
// before the new one is appended.
void add_drive(std::vector<emulated::DriveMount>& drives, const emulated::DriveMount& mount) {
    std::erase_if(drives, [&](const emulated::DriveMount& d) { return d.letter == mount.letter; });
    drives.push_back(mount);
}

// A letter given twice is refused, as a DOS emulator refuses to mount a
// drive that is there already: neither folder would be the obvious one.
void refuse_letters_given_twice(const std::vector<std::string>& drive_options) {
    // Each option is compared with those before it, so the message blames the later one: C=a
    // followed by c=b gives "--drive c=b: drive C: is given already (--drive C=a)".
    for (size_t i = 0; i < drive_options.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            const std::string& a = drive_options[i];
            const std::string& b = drive_options[j];
            // An option without '=' as its second character is passed over here; parse_drive
            // refuses it with a message about its form.
            if (a.size() < 2 || b.size() < 2 || a[1] != '=' || b[1] != '=' ||
                !same_name(a.substr(0, 1), b.substr(0, 1)))
                continue;
            throw BadCommandLine{"--drive " + a + ": drive " +
                                 static_cast<char>(std::toupper(static_cast<unsigned char>(a[0]))) +
                                 ": is given already (--drive " + b + ")"};
        }
    }
}

// The result is sorted by letter, holds no letter twice and always has a C:. Letters given twice
// are looked for before any folder is opened, so that fault is told first even when a folder is
// missing too.
std::vector<emulated::DriveMount> build_drives(const std::vector<std::string>& drive_options) {
    std::vector<emulated::DriveMount> drives;
    refuse_letters_given_twice(drive_options);
    for (const std::string& option : drive_options) add_drive(drives, parse_drive(option));
    const bool has_c = std::any_of(drives.begin(), drives.end(),
                                   [](const emulated::DriveMount& d) { return d.letter == 'C'; });
    // The start folder is opened as a drive only when no option gave C:.
    if (!has_c) add_drive(drives, current_folder_drive());
    std::sort(drives.begin(), drives.end(),
              [](const auto& a, const auto& b) { return a.letter < b.letter; });
    return drives;
}

// Starts from the machine's default variables, applies the settings in order and the removals
// last. A name that is both set and removed is therefore gone, wherever the two options stood on
// the command line.
std::vector<std::pair<std::string, std::string>> build_environment(
    const std::vector<std::string>& settings, const std::vector<std::string>& removals) {
    auto environment = emulated::MachineConfig{}.environment;
    for (const std::string& setting : settings) {
        // The first '=' divides, so "A=b=c" sets A to "b=c" and "A=" sets it to an empty value.
        // "=b" and "A" are refused.
        const size_t equals = setting.find('=');
        if (equals == 0 || equals == std::string::npos) {
            throw BadCommandLine{"--env takes NAME=VALUE, not \"" + setting + "\""};
        }
        set_variable(environment, setting.substr(0, equals), setting.substr(equals + 1));
    }
    for (const std::string& name : removals) unset_variable(environment, name);
    return environment;
}

// The exit statuses for --help, from the constants the programs end with.
std::string exit_statuses_text() {
    const std::pair<std::string, std::string> statuses[] = {
        {"N", "the DOS program's own return code (0 to 255), when it ends through DOS"},
        {std::to_string(exit_status::failure),
         "the front end failed: a bad command line, a drive folder, screens or trace file that "
         "cannot be opened, standard input that ran out while the program waited for a key, a "
         "write to the screens or trace file or to standard output that failed, no memory left, an "
         "emulated PC whose CPU cannot be made"},
        {std::to_string(exit_status::cannot_run), "the program could not be loaded"},
        {std::to_string(exit_status::signal_base) + "+n",
         "ended by signal n, the terminal's modes given back first; also " +
             std::to_string(exit_status::ctrl_c) +
             " for Ctrl-C at a key read (DOS's break ended the program) and " +
             std::to_string(exit_status::pipe_closed) +
             " for standard output a pipe that its reader closed"},
    };
    std::string text = "Exit status:\n";
    for (const auto& [status, meaning] : statuses) {
        std::string number = "  " + status;
        // Padding to nine columns makes the meanings line up, but resize would also cut a longer
        // text, so a status may have seven characters at most behind its two blanks. wrapped puts
        // nine blanks before its first line as well; substr(9) takes them off because the number
        // stands there.
        number.resize(9, ' ');
        text += number + wrapped(meaning, 9).substr(9);
    }
    return text + wrapped(
                      "A DOS program may itself return 125 or more; a failure of the front end "
                      "also says on standard error what failed.",
                      0);
}

// Messages go out in one write each, without the C++ streams: a start that
// does not need them does not set them up.
void report(const std::string& text) {
    // A message that cannot be written has nowhere else to go, so the result is dropped and the
    // exit status alone tells of the failure.
    [[maybe_unused]] const bool ignored = write_all(STDERR_FILENO, text);
}

// The 0 is the exit status: parse_command_line passes it on, and start_session then ends the start
// without making a session.
int show_version(const ProgramInfo& info) {
    [[maybe_unused]] const bool ignored = write_all(
        STDOUT_FILENO, std::string(info.name) + ' ' + QUORLIX_VERSION + '\n' + licence_text + '\n');
    return 0;
}

int show_help(const ProgramInfo& info) {
    // A program without help text of its own has a null pointer here; its footer is the exit
    // statuses alone.
    const std::string footer =
        (info.help_text != nullptr ? info.help_text() : std::string()) + exit_statuses_text();
    [[maybe_unused]] const bool ignored = write_all(
        STDOUT_FILENO, help_text(info.name, info.description, option_rows, arguments_help, footer));
    return 0;
}

// The index is one of the option enumerators below count and is not checked. An option that was
// not given has an empty list.
const std::vector<std::string>& values_of(const Scan& scan, size_t index) {
    return scan.values[index];
}

// A value of an option that takes one at most, given more than once.
void refuse_repeated(const Scan& scan, size_t index) {
    const size_t count = values_of(scan, index).size();
    if (count > 1) {
        throw BadUsage{std::string("--") + option_rows[index].name + " is given " +
                       std::to_string(count) + " times; it takes one value"};
    }
}

// The number of a code page that can be chosen, or 0.
uint16_t code_page_number(const std::string& value) {
    // The value is compared as text with each number written out, so "437" matches but "0437" and
    // "+437" do not, and no conversion can fail or overflow.
    for (const uint16_t number : code_page_numbers)
        if (value == std::to_string(number)) return number;
    return 0;
}

// "M.mm" (or "M.m" or "M", as 3.3 is 3.30) with M from 2 to 99 as 21h 30h
// gives it: minor << 8 | major; nothing for anything else.
std::optional<uint16_t> parse_dos_version(const std::string& text) {
    // Without a dot, find gives npos and substr takes the whole text as the major number.
    const size_t dot = text.find('.');
    const std::string major = text.substr(0, dot);
    std::string minor = dot == std::string::npos ? "" : text.substr(dot + 1);
    const auto digits = [](const std::string& part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // all_of is true for an empty part, so an empty major number needs its own test. An empty
    // minor number is allowed only without a dot: "5" passes, "5." does not. Two digits at most
    // keep stoi below from throwing.
    if (major.empty() || major.size() > 2 || minor.size() > 2 || !digits(major) || !digits(minor) ||
        (dot != std::string::npos && minor.empty()))
        return std::nullopt;
    // The zeros go behind the digits, because the minor number counts hundredths: "3.3" becomes
    // 30, "3.03" stays 3 and "5" gets 0.
    minor.resize(2, '0');
    const int major_number = std::stoi(major);
    if (major_number < 2) return std::nullopt;
    // For "3.30" this is 30 << 8 | 3, or 1E03h. stoi reads decimal, so a minor number of "08" is
    // 8.
    return static_cast<uint16_t>(std::stoi(minor) << 8 | major_number);
}

// The checks of single values, option by option in their order.
void check_values(const Scan& scan) {
    // The first fault found is thrown. The values of an option are checked before their number, so
    // "--dos-version x --dos-version 5" is told about x and not about the repetition. Drives and
    // variables are checked later, in take_values.
    for (const std::string& value : values_of(scan, option::dos_version)) {
        if (!parse_dos_version(value))
            throw BadUsage{"--dos-version takes a version from 2.00 to 99.99 such as 3.30, not \"" +
                           value + "\""};
    }
    refuse_repeated(scan, option::dos_version);
    refuse_repeated(scan, option::screens);
    for (const std::string& value : values_of(scan, option::display)) {
        if (value != "screen" && value != "stream")
            throw BadUsage{"--display takes screen or stream, not \"" + value + "\""};
    }
    refuse_repeated(scan, option::display);
    for (const std::string& value : values_of(scan, option::code_page)) {
        if (code_page_number(value) == 0)
            throw BadUsage{"--code-page: '" + value + "' is not one of the PC's code pages"};
    }
    refuse_repeated(scan, option::code_page);
    refuse_repeated(scan, option::trace);
}

// An option not given and one given an empty value both come out as an empty string. The first
// value is the only one, since check_values has refused repeated options before this is called.
std::string single_value(const Scan& scan, size_t index) {
    const std::vector<std::string>& values = values_of(scan, index);
    return values.empty() ? std::string() : values.front();
}

// Needs check_values to have passed: the parsed version is dereferenced without a test, and a
// display value other than "screen" counts as stream. The version, display and code page keep what
// options already holds when they are not given.
void take_values(const Scan& scan, Options& options) {
    // A flag is stored as an empty string, so the presence of a value, not its text, says that it
    // was given.
    options.children_on_terminal = !values_of(scan, option::children_on_terminal).empty();
    const char* allowed = std::getenv("QUORLIX_HOST_PROGRAMS");
    // The environment variable allows host programs only as exactly "1"; "yes" or "01" does not
    // count.
    options.host_programs = !values_of(scan, option::host_programs).empty() ||
                            (allowed != nullptr && std::string_view(allowed) == "1");
    const std::string version = single_value(scan, option::dos_version);
    if (!version.empty()) options.dos_version = *parse_dos_version(version);
    options.screens_file = single_value(scan, option::screens);
    options.trace_file = single_value(scan, option::trace);
    options.drives = build_drives(values_of(scan, option::drive));
    options.environment =
        build_environment(values_of(scan, option::env), values_of(scan, option::unset_env));
    options.tail = build_command_tail(scan.arguments);
    const std::string display = single_value(scan, option::display);
    if (!display.empty()) {
        options.display = display == "screen" ? DisplayChoice::screen : DisplayChoice::stream;
    }
    const std::string code_page = single_value(scan, option::code_page);
    if (!code_page.empty()) options.code_page = code_page_number(code_page);
    // It matters only whether --display was given, since screen and stream would both want the
    // same standard output.
    if (options.screens_file == "-" && !values_of(scan, option::display).empty()) {
        throw BadCommandLine{
            "--screens - writes the screens to standard output, where "
            "--display would show them too; give one of the two"};
    }
    // The blank before each argument counts: the arguments "a" and "bc" make a tail of 5 bytes.
    if (options.tail.size() > max_tail) {
        throw BadCommandLine{"the arguments make a DOS command tail of " +
                             std::to_string(options.tail.size()) + " bytes; DOS allows at most " +
                             std::to_string(max_tail)};
    }
}

}  // namespace

// "/f" and "x" give " /f x", and no arguments give an empty tail. Nothing is quoted, so an
// argument with a blank inside looks like two in the tail.
std::string build_command_tail(const std::vector<std::string>& arguments) {
    std::string tail;
    for (const std::string& argument : arguments) tail += ' ' + argument;
    return tail;
}

// A variable that is there already keeps its place but takes the new spelling of its name along
// with the value: setting "path" replaces "PATH". A new one goes to the end.
void set_variable(std::vector<std::pair<std::string, std::string>>& environment,
                  const std::string& name, const std::string& value) {
    for (auto& entry : environment) {
        if (same_name(entry.first, name)) {
            entry = {name, value};
            return;
        }
    }
    environment.emplace_back(name, value);
}

// Removing a name that is not there changes nothing.
void unset_variable(std::vector<std::pair<std::string, std::string>>& environment,
                    const std::string& name) {
    std::erase_if(environment, [&](const auto& entry) { return same_name(entry.first, name); });
}

// Gives the status to exit with, or nothing when the run can go on. Options are filled in as they
// are read, so after a failure some may be set already and the whole is not to be used.
std::optional<int> parse_command_line(int argc, const char* const* argv, const ProgramInfo& info,
                                      Options& options) {
    Scan scan;
    try {
        std::string fault;
        switch (read_options(argc, argv, info.name, scan, fault)) {
            case Reading::help:
                return show_help(info);
            case Reading::version:
                return show_version(info);
            case Reading::fault:
                // Thrown to the handler below, so that reading faults and refused values end in
                // the same pointer to --help.
                throw BadUsage{fault};
            case Reading::done:
                break;
        }
        // This order is needed: take_values relies on the checks, and it opens the drive folders,
        // which a command line with a bad value should not get to.
        check_values(scan);
        take_values(scan, options);
    } catch (const BadUsage& e) {
        // The message can quote words of the command line, so it passes through shown before it
        // reaches the terminal.
        report(std::string(info.name) + ": " + shown(e.message) + "\nTry '" + info.name +
               " --help' for more information.\n");
        return exit_status::bad_command_line;
    } catch (const BadCommandLine& e) {
        report(std::string(info.name) + ": " + shown(e.message) + '\n');
        return exit_status::bad_command_line;
    }
    return std::nullopt;
}

}  // namespace frontend
