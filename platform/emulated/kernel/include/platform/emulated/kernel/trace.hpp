// SPDX-License-Identifier: GPL-2.0-or-later
// The trace of service calls: one line per call, with what was passed and
// what came back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::emulated {

class TraceSink;

class Trace {
  public:
    // With a sink the lines go there; without one they are kept when `keep`
    // (for tests) and dropped otherwise.
    explicit Trace(TraceSink* sink, bool keep = false) : sink_(sink), keep_(keep) {}

    // False when lines go nowhere: callers can skip building them.
    bool on() const { return sink_ != nullptr || keep_; }
    void line(const std::string& text);
    const std::vector<std::string>& lines() const { return kept_; }
    void clear() { kept_.clear(); }

    // "text" with ", \ and bytes outside 20h-7Eh written as \", \\ and \xNN.
    static std::string quote(const char* text);
    static std::string quote_byte(uint8_t byte);
    // Two or four upper-case hex digits and "h": "0Dh", "0710h".
    static std::string hex8(uint8_t value);
    static std::string hex16(uint16_t value);

  private:
    TraceSink* sink_;
    bool keep_;
    std::vector<std::string> kept_;
};

}  // namespace platform::emulated
