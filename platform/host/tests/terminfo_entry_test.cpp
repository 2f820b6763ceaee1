// SPDX-License-Identifier: GPL-2.0-or-later
#include "../src/terminfo_entry.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/testing/host_files.hpp"

// The library, to hold the entries read here against; its macros last.
#include <curses.h>
#include <term.h>

namespace platform::host::terminfo {
namespace {

// A string that stands for a cancelled capability.
const std::string cancelled = "(cancelled)";

// A compiled entry in the 16-bit format (or the 32-bit one): `strings` by
// capability index, `cancelled` for a cancelled one.
struct EntrySource {
    // One byte for each flag, its place in the vector being the capability's index.
    std::vector<uint8_t> booleans;
    std::map<int, std::string> strings;
    // Selects the format whose numbers take 32 bits. The header and the string offsets stay at 16.
    bool wide_numbers = false;
};

// Writes the low byte first. Negative values come out in two's complement, so -1 gives ff ff and
// -2 gives fe ff.
void put_16(std::string& bytes, int value) {
    bytes += static_cast<char>(value & 0xff);
    bytes += static_cast<char>((value >> 8) & 0xff);
}

// Lays the entry out in the order the format asks for: six header values, names, booleans,
// numbers, string offsets and string table. The strings are gathered first because the header has
// to state their count and the size of the table.
std::string compiled(const EntrySource& source) {
    const std::string names = "test|a test terminal";
    int string_count = 0;
    std::string table;
    std::vector<int> offsets;
    for (const auto& [index, text] : source.strings)
        string_count = std::max(string_count, index + 1);
    // Every index up to the highest one used needs an offset, and -1 marks those without a string.
    // The usual entry has 39 as its highest index, so it gets 40 offsets.
    offsets.assign(static_cast<size_t>(string_count), -1);
    for (const auto& [index, text] : source.strings) {
        if (text == cancelled) {
            // The mark for a cancelled capability. It adds nothing to the table.
            offsets[static_cast<size_t>(index)] = -2;
            continue;
        }
        // The offset is the table's size before the text is added, so it points at the text's
        // first byte.
        offsets[static_cast<size_t>(index)] = static_cast<int>(table.size());
        table += text + '\0';
    }
    std::string bytes;
    // The magic number, in octal: 0432 is 0x011A and 01036 is 0x021E, stored as the bytes 1a 01
    // and 1e 02.
    put_16(bytes, source.wide_numbers ? 01036 : 0432);
    // The size counts the NUL that ends the names.
    put_16(bytes, static_cast<int>(names.size() + 1));
    put_16(bytes, static_cast<int>(source.booleans.size()));
    put_16(bytes, 1);  // one number: columns
    put_16(bytes, string_count);
    put_16(bytes, static_cast<int>(table.size()));
    bytes += names + '\0';
    for (const uint8_t value : source.booleans) bytes += static_cast<char>(value);
    // The numbers must start at an even position. With four booleans the bytes so far are 12 for
    // the header, 21 for the names and 4 flags, 37 in all, so one more is added.
    if (bytes.size() % 2 != 0) bytes += '\0';
    put_16(bytes, 80);
    // The high half of the 32-bit number, whose low half is the 80 just written.
    if (source.wide_numbers) put_16(bytes, 0);
    for (const int offset : offsets) put_16(bytes, offset);
    return bytes + table;
}

// Positions in terminfo's fixed order of string capabilities. A wrong one would put a string under
// another capability.
constexpr int clear_index = 5;
constexpr int cup_index = 10;
constexpr int cnorm_index = 16;
constexpr int sgr0_index = 39;
constexpr int cmdch_index = 9;

// A new copy for each call, so a test can change its entry without touching another's.
EntrySource usual() {
    EntrySource source;
    source.booleans = {0, 1, 0, 0};
    source.strings = {{clear_index, "\x1b[H\x1b[2J"},
                      {cup_index, "\x1b[%i%p1%d;%p2%dH"},
                      {cnorm_index, "\x1b[?25h"},
                      {sgr0_index, "\x1b[m"}};
    return source;
}

TEST(PlainEntry, GivesTheFourSequences) {
    for (const bool wide : {false, true}) {
        EntrySource source = usual();
        // The wide format moves the offsets and the table two bytes further on, yet the same four
        // strings must come out.
        source.wide_numbers = wide;
        const std::optional<PlainEntry> entry = parse_plain_entry(compiled(source));
        ASSERT_TRUE(entry) << wide;
        EXPECT_EQ(entry->address_cursor, "\x1b[%i%p1%d;%p2%dH");
        EXPECT_EQ(entry->reset_attributes, "\x1b[m");
        EXPECT_EQ(entry->show_cursor, "\x1b[?25h");
        EXPECT_EQ(entry->home_and_clear, "\x1b[H\x1b[2J");
    }
}

// The entry itself is still accepted: a missing capability and a cancelled one both read as an
// empty string, not as a failure.
TEST(PlainEntry, AbsentOrCancelledIsEmpty) {
    EntrySource source = usual();
    source.strings.erase(cnorm_index);
    source.strings[sgr0_index] = cancelled;
    source.strings[cup_index] = cancelled;
    const std::optional<PlainEntry> entry = parse_plain_entry(compiled(source));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->show_cursor, "");
    EXPECT_EQ(entry->reset_attributes, "");
    EXPECT_EQ(entry->address_cursor, "");
}

// The usual entry with the last string's NUL replaced.
std::string without_last_end() {
    std::string bytes = compiled(usual());
    // The table stands at the end of the entry, so the last byte is the NUL of the string with the
    // highest index. The text then runs to the end of the data without a terminator.
    bytes.back() = 'x';
    return bytes;
}

// What only the library does right is left to it.
TEST(PlainEntry, LeavesTheUnusualToTheLibrary) {
    // Builds each case from the usual entry with one change, so a refusal can be put down to that
    // change.
    const auto with = [](auto change) {
        EntrySource source = usual();
        change(source);
        return compiled(source);
    };
    // Each case must be refused as a whole, even where the other strings are plain. The entry cut
    // to 40 bytes ends right after its one number, so the header promises 40 offsets and none
    // follow. The generic and hard copy cases set the flags at index 6 and 7. The unknown magic
    // keeps everything but the first two bytes.
    const std::pair<const char*, std::string> cases[] = {
        {"padding", with([](EntrySource& s) { s.strings[clear_index] = "\x1b[H\x1b[2J$<50>"; })},
        {"cup with a format", with([](EntrySource& s) { s.strings[cup_index] = "\x1b[%p1%02d"; })},
        {"cup with arithmetic",
         with([](EntrySource& s) { s.strings[cup_index] = "\x1bY%p1%' '%+%c%p2%' '%+%c"; })},
        {"generic terminal", with([](EntrySource& s) { s.booleans = {0, 0, 0, 0, 0, 0, 1}; })},
        {"hard copy", with([](EntrySource& s) { s.booleans = {0, 0, 0, 0, 0, 0, 0, 1}; })},
        {"unknown magic", "\x1a\x02" + with([](EntrySource&) {}).substr(2)},
        {"cut short", with([](EntrySource&) {}).substr(0, 40)},
        {"string without its end", without_last_end()},
        {"too large", with([](EntrySource&) {}) + std::string(5000, 'x')},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : cases) EXPECT_FALSE(parse_plain_entry(bytes)) << name;
}

TEST(PlainEntry, FillsPlainCupAndRefusesOtherForms) {
    std::string out;
    // %i adds one to both values, so row 4 and column 9 become 5 and 10.
    EXPECT_TRUE(fill_plain_cup("\x1b[%i%p1%d;%p2%dH", 4, 9, out));
    EXPECT_EQ(out, "\x1b[5;10H");
    out.clear();
    // Without %i the values stay as given, and %p2 may come before %p1. The doubled %% gives a
    // single percent sign.
    EXPECT_TRUE(fill_plain_cup("%%%p2%d/%p1%d", 4, 9, out));
    EXPECT_EQ(out, "%9/4");
    // Refused are a push that is not printed at once, a print with nothing pushed, a third
    // parameter, another output format and a percent sign at the end.
    for (const char* other : {"%p1%p2%d%d", "%d", "%p3%d", "%p1", "%p1%c", "%"}) {
        out.clear();
        EXPECT_FALSE(fill_plain_cup(other, 1, 2, out)) << other;
    }
}

// Sets up two system folders, "first" and "second", and a home folder under one temporary root, so
// lookups do not depend on the machine's own entries.
class EntryFolders : public ::testing::Test {
  protected:
    // FOLDER/c/NAME holding `source`.
    void install(const std::string& folder, const std::string& name, const EntrySource& source) {
        // Entries lie in a subfolder named by the first character of their name, so "term-x" goes
        // into "t".
        const std::filesystem::path path = root_.path() / folder / name.substr(0, 1);
        std::filesystem::create_directories(path);
        // The stream is a temporary that closes at the end of this statement, so the entry is
        // complete before any lookup.
        std::ofstream(path / name, std::ios::binary) << compiled(source);
    }
    Lookup lookup(const char* term) {
        // The joined paths are kept in members because the Lookup takes their c_str() pointers,
        // which must stay valid after the return. A later call assigns these members again, so an
        // earlier Lookup should not be used after it.
        folders_ = (root_.path() / "first").string() + ':' + (root_.path() / "second").string();
        home_ = (root_.path() / "home").string();
        // The home folder exists but has no .terminfo in it, which would change the result.
        std::filesystem::create_directories(home_);
        Lookup found;
        found.term = term;
        found.home = home_.c_str();
        found.system_folders = folders_.c_str();
        return found;
    }
    testing_support::TemporaryFolder root_{"terminfo"};
    std::string folders_;
    std::string home_;
};

TEST_F(EntryFolders, TheFirstFolderHoldingTheNameWins) {
    EntrySource other = usual();
    other.strings[sgr0_index] = "\x1b[0m";
    install("second", "term-x", other);
    Lookup given = lookup("term-x");
    // Only the second folder holds the name so far, so the search must go on past the first.
    ASSERT_TRUE(find_plain_entry(given));
    EXPECT_EQ(find_plain_entry(given)->reset_attributes, "\x1b[0m");
    install("first", "term-x", usual());
    // The same Lookup now finds the entry in the first folder, so each call searches the folders
    // anew.
    EXPECT_EQ(find_plain_entry(given)->reset_attributes, "\x1b[m");
}

TEST_F(EntryFolders, WhatTheLibrarySearchesFirstIsLeftToIt) {
    install("first", "term-x", usual());
    Lookup given = lookup("term-x");
    // Shows that the entry is found as things stand, so each refusal below comes from the one
    // thing changed.
    ASSERT_TRUE(find_plain_entry(given));
    Lookup with_terminfo = given;
    with_terminfo.terminfo = "";
    EXPECT_FALSE(find_plain_entry(with_terminfo));
    Lookup with_dirs = given;
    // Even the very same folders, given through this field, make the search refuse.
    with_dirs.terminfo_dirs = folders_.c_str();
    EXPECT_FALSE(find_plain_entry(with_dirs));
    // The folder is enough by its presence, with no entry in it.
    std::filesystem::create_directories(root_.path() / "home" / ".terminfo");
    EXPECT_FALSE(find_plain_entry(given));
}

TEST_F(EntryFolders, NamesThatAreNoPlainFileNameAreLeftToTheLibrary) {
    // "nosuch" is a plain name and fails only because no entry has it. The others must be refused
    // for their form.
    install("first", "term-x", usual());
    for (const char* name : {"", ".", "..", "t/../term-x", "term:x", "nosuch"}) {
        EXPECT_FALSE(find_plain_entry(lookup(name))) << name;
    }
    Lookup unset = lookup("term-x");
    unset.term = nullptr;
    EXPECT_FALSE(find_plain_entry(unset));
}

// The library puts CC in place of a terminal's command character.
TEST_F(EntryFolders, CommandCharacterWithCcIsLeftToTheLibrary) {
    EntrySource with_cmdch = usual();
    with_cmdch.strings[cmdch_index] = "%";
    install("first", "term-c", with_cmdch);
    install("first", "term-x", usual());
    Lookup given = lookup("term-c");
    // Without cc the command character does no harm, and the entry is read here.
    EXPECT_TRUE(find_plain_entry(given));
    given.cc = "gcc";
    EXPECT_FALSE(find_plain_entry(given));
    Lookup plain = lookup("term-x");
    // An entry without a command character has nothing to replace, so cc makes no difference to
    // it.
    plain.cc = "gcc";
    EXPECT_TRUE(find_plain_entry(plain));
}

// Reads from the terminal that setupterm() made current, so that call must come first. tigetstr()
// gives null for an absent string and -1 for a name that is no string capability. Both become the
// empty string that PlainEntry uses.
std::string library_string(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    return value == nullptr || value == reinterpret_cast<const char*>(-1) ? "" : value;
}

// The names of the entries in the system's folders.
std::vector<std::string> system_names(const std::string& folders) {
    std::vector<std::string> names;
    // Splits the list at the colons. For "a:b" the first end is 1 and the next start 2; then no
    // colon is found, the end is 3, and start becomes 4, which stops the loop.
    for (size_t start = 0; start < folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::filesystem::path folder = folders.substr(start, end - start);
        start = end + 1;
        // With an error code, a folder that cannot be opened gives an empty walk instead of an
        // exception.
        std::error_code ignored;
        for (const auto& letter : std::filesystem::directory_iterator(folder, ignored)) {
            for (const auto& file : std::filesystem::directory_iterator(letter.path(), ignored))
                names.push_back(file.path().filename().string());
        }
    }
    return names;
}

// Every entry of the system's folders that is read here gives what the
// library gives for it; and the usual ones are read here.
TEST(SystemEntries, AreReadAsTheLibraryReadsThem) {
    Lookup environment = lookup_from_environment();
    // Replaces the terminal the tests happen to run in, so whether the comparison can run does not
    // depend on it.
    environment.term = "xterm";
    // In such an environment find_plain_entry() refuses every name, so there would be nothing to
    // compare.
    if (!find_plain_entry(environment))
        GTEST_SKIP() << "no xterm entry, or TERMINFO, TERMINFO_DIRS or ~/.terminfo set";
    int plain = 0;
    for (const std::string& name : system_names(environment.system_folders)) {
        Lookup lookup = environment;
        lookup.term = name.c_str();
        const std::optional<PlainEntry> entry = find_plain_entry(lookup);
        // An entry left to the library is no failure here, since only those read by both sides can
        // be compared.
        if (!entry) continue;
        ++plain;
        int error = 0;
        // setupterm() puts its new terminal into cur_term, so the old one is kept to be put back.
        TERMINAL* const previous = cur_term;
        // Given a place for the error, setupterm() returns it instead of ending the process.
        ASSERT_EQ(setupterm(name.c_str(), -1, &error), OK) << name;
        EXPECT_EQ(entry->address_cursor, library_string("cup")) << name;
        EXPECT_EQ(entry->reset_attributes, library_string("sgr0")) << name;
        EXPECT_EQ(entry->show_cursor, library_string("cnorm")) << name;
        EXPECT_EQ(entry->home_and_clear, library_string("clear")) << name;
        // set_curterm() puts the old terminal back and returns the one just used, which is then
        // freed. Without this each entry would leave a terminal behind.
        del_curterm(set_curterm(previous));
    }
    // The loop would also pass if it compared nothing, so a minimum number of entries is asked
    // for.
    EXPECT_GT(plain, 10);
    // These names must be read here, not merely agree when they are.
    for (const char* usual_name : {"xterm", "xterm-256color", "screen", "tmux-256color", "linux"}) {
        Lookup lookup = environment;
        lookup.term = usual_name;
        EXPECT_TRUE(find_plain_entry(lookup)) << usual_name;
    }
}

}  // namespace
}  // namespace platform::host::terminfo
