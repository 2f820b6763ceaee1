// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/emulated/kernel/dos_name.hpp"

#include "text/names.hpp"
#include "text/strings.hpp"

namespace platform::emulated {

namespace {

constexpr size_t name_length = 8;
constexpr size_t extension_length = 3;

// Fills one field of `width` bytes starting at `out` from `text`.
bool parse_field(std::string_view text, bool wildcards, char* out, size_t width) {
    // Blanks are allowed only as padding at the end: "AB  " passes, while "A B" and " AB" fail.
    size_t filled = 0;
    bool padding = false;
    for (char c : text) {
        c = dos_upper(c);
        if (c == ' ') {
            padding = true;
            continue;
        }
        if (padding) return false;  // a blank inside the name
        if (wildcards && c == '*') {
            while (filled < width) out[filled++] = '?';
            continue;
        }
        if (!(text::is_name_char(c) || (wildcards && c == '?'))) return false;
        if (filled == width) {
            // Characters after a '*' of the field are ignored, as by DOS.
            bool after_star = text.find('*') != std::string_view::npos && wildcards;
            if (!after_star) return false;
            continue;
        }
        out[filled++] = c;
    }
    while (filled < width) out[filled++] = ' ';
    return true;
}

}  // namespace

char dos_upper(char c) {
    return text::upper(c);
}

std::string dos_upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = dos_upper(c);
    return upper;
}

// The name is to be used only when this returns true, as a failure can leave it partly filled. The
// dot entries are handled first because the split at the first dot would leave them without a
// base.
bool parse_fcb_name(std::string_view text, bool wildcards, FcbName& name) {
    name.fill(' ');
    if (text == "." || text == "..") {
        for (size_t i = 0; i < text.size(); ++i) name[i] = '.';
        return true;
    }
    const size_t dot = text.find('.');
    const std::string_view base = text.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    if (extension.find('.') != std::string_view::npos) return false;
    if (!parse_field(base, wildcards, name.data(), name_length)) return false;
    if (!parse_field(extension, wildcards, name.data() + name_length, extension_length))
        return false;
    // Without wildcards an empty base, as in ".TXT" or an empty text, is refused; a pattern may
    // have one.
    return wildcards || name[0] != ' ';
}

// Drops the padding: "README  TXT" becomes "README.TXT", and a blank extension leaves no dot.
std::string fcb_to_text(const FcbName& name) {
    std::string text;
    for (size_t i = 0; i < name_length && name[i] != ' '; ++i) text += name[i];
    if (name[name_length] != ' ') {
        text += '.';
        for (size_t i = name_length; i < name.size() && name[i] != ' '; ++i) text += name[i];
    }
    return text;
}

// A question mark also matches a padding blank, so the pattern from "A*" finds "A" itself, but not
// "A.TXT", whose extension differs from the pattern's blanks.
bool fcb_matches(const FcbName& pattern, const FcbName& name) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    }
    return true;
}

bool canonical_dos_name(std::string_view text, std::string& name) {
    FcbName fcb;
    if (text == "." || text == ".." || !parse_fcb_name(text, false, fcb)) return false;
    name = fcb_to_text(fcb);
    return true;
}

// Accepts a host name only if nothing but its case changes on the way through the FCB form:
// "Readme.txt" gives "README.TXT", while "readme." would lose its dot and is refused.
bool dos_name_for_host(std::string_view host_name, std::string& name) {
    const std::string upper = dos_upper(host_name);
    std::string canonical;
    if (!canonical_dos_name(upper, canonical) || canonical != upper) return false;
    name = canonical;
    return true;
}

}  // namespace platform::emulated
