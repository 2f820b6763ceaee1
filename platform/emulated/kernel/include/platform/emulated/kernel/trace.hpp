// SPDX-License-Identifier: GPL-2.0-or-later
// The trace of service calls: one line per call, with what was passed and
// what came back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/emulated/kernel/dos_result.hpp"

namespace platform::emulated {

class TraceSink;

// How a service call's result shows in its trace line.
enum class Report {
    carry,  // "-> CF=0", or "-> CF=1 AX=nnnnh" with DOS's error code
    value,  // what came back is in the note; only a failure adds "-> CF=1 AX=nnnnh"
    // The carry as `carry` reports it (cleared on success), the trace as
    // `value` shows it.
    carry_quiet,
};

// What a service call's trace line says after its number and name: what was
// passed and, for a value, what came back; `after_carry` follows "CF=0" (the
// name a search found). Texts are kept only while the trace is on, and a
// service builds them only then (on()).
class CallNote {
  public:
    explicit CallNote(bool on = false) : on_(on) {}
    bool on() const { return on_; }
    void add(const std::string& text) {
        if (on_) text_ += text;
    }
    void add_after_carry(const std::string& text) {
        if (on_) after_carry_ += text;
    }
    const std::string& text() const { return text_; }
    const std::string& after_carry() const { return after_carry_; }
    // A note that keeps nothing, for a service called from within another.
    static CallNote& none();

  private:
    bool on_;
    std::string text_;
    std::string after_carry_;
};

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

    // The line of one service call: `name` ("21.3D open_file"), the note,
    // and the result as `report` shows it.
    void call(const std::string& name, const CallNote& note, Report report,
              const DosResult<>& result);

  private:
    TraceSink* sink_;
    bool keep_;
    std::vector<std::string> kept_;
};

// The line of one service call, written once: by finish() with the result,
// by write_now() for a call that may not come back (an end), or, when the
// call leaves by an exception (out of input, an end), as it unwinds, without
// a result; never by discard(). Nothing while the trace is off.
class TracedCall {
  public:
    TracedCall(Trace& trace, const char* name, Report report)
        : note(trace.on()), trace_(trace), name_(note.on() ? name : ""), report_(report) {}
    TracedCall(Trace& trace, std::string name, Report report)
        : note(trace.on()), trace_(trace), name_(std::move(name)), report_(report) {}
    ~TracedCall() {
        if (note.on() && !written_) trace_.line(name_ + note.text());
    }
    TracedCall(const TracedCall&) = delete;
    TracedCall& operator=(const TracedCall&) = delete;

    template <class T>
    const DosResult<T>& finish(const DosResult<T>& result) {
        if (note.on() && !written_) {
            written_ = true;
            trace_.call(name_, note, report_, result ? DosResult<>{} : failure_of(result));
        }
        return result;
    }
    void write_now() { finish(DosResult<>{}); }
    // For a call whose lines another part writes: load and execute, a fault.
    void discard() { written_ = true; }
    // The call's name (after its number) or its number, when what it was
    // asked decides them: "21.06 direct_output", "2F.1600".
    void rename(const std::string& name) {
        if (note.on()) name_ = name_.substr(0, name_.find(' ') + 1) + name;
    }
    void renumber(const std::string& number) {
        if (note.on()) name_ = number + name_.substr(name_.find(' '));
    }

    CallNote note;

  private:
    Trace& trace_;
    std::string name_;
    Report report_;
    bool written_ = false;
};

}  // namespace platform::emulated
