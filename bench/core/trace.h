// The trace: every line the bench writes on standard output, and the one way numbers and
// texts are spelled in it, so that every build gives the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tarnwick::bench {

// printf's %.17g, except that every NaN is "nan" whatever its sign bit.
std::string format_double(double value);
// The same, appended to `out`.
void append_double(std::string& out, double value);

// `"` and `\` get a backslash; bytes outside 0x20..0x7E become \xHH (lower-case hex).
std::string escape_text(std::string_view text);
// The same, appended to `out`.
void append_escaped(std::string& out, std::string_view text);

// A file name as a message line shows it: control characters as \xHH, so that the
// message stays one line.
std::string shown_name(std::string_view name);

// Whether `name` holds a control character (below 0x20, or 0x7F); such a name is
// refused rather than written.
bool has_control_character(std::string_view name);

// 0x followed by at least `digits` upper-case hex digits.
std::string format_hex(uint32_t value, int digits);

class Trace {
public:
    // Every line goes to `out` as it is written (tests read it back at once).
    explicit Trace(std::ostream& out) : stream_(&out) {}
    // Lines are gathered and written in large blocks; every write is checked. `name`
    // names the file in the error message. With no file (nullptr) the trace has no
    // reader, and its lines are not even spelled (the page's live panel keeps none).
    Trace(std::FILE* out, std::string name) : file_(out), name_(std::move(name)) {}
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    void command(std::string_view text);
    void read(uint32_t token);
    void event(uint32_t id, int32_t value);
    void sound_load(uint32_t resource_id, int32_t result);
    void sound_volume(uint32_t resource_id, int32_t volume);
    void sound_play(uint32_t resource_id, int32_t result);
    void sound_free(uint32_t resource_id);
    void icon(std::string_view gauge, double value);
    void text(std::string_view gauge, std::size_t index, std::string_view text, double value);
    void overflow(std::string_view gauge, std::size_t index);
    void unexpected_service(uint32_t offset);
    void mouse(std::string_view gauge, std::size_t area, uint32_t flags, uint32_t result);
    void service(std::string_view routine, std::string_view gauge, std::size_t index,
                 std::optional<int32_t> value);

    // Writes out what is gathered. False once any write has failed: from then on the
    // lines are dropped, and `error` says what happened.
    bool flush();
    // Flushes and closes the file given (nothing for a stream): false as for `flush`, also
    // when closing reports a failed write.
    bool close();
    bool failed() const { return !error_.empty(); }
    // "cannot write the trace to NAME: REASON", or empty.
    const std::string& error() const { return error_; }
    // Whether the first failed write found the reader gone (EPIPE: a pipe closed).
    bool reader_gone() const { return reader_gone_; }
    // The bytes spelled and not yet written.
    std::size_t pending_bytes() const { return pending_.size(); }

private:
    // Whether anything reads the lines: a stream, or a file not yet closed.
    bool heard() const { return stream_ != nullptr || file_ != nullptr; }
    // "sound ACTION 0xRRRR" then the separator and a signed number.
    void sound_line(std::string_view action, uint32_t resource_id, std::string_view separator,
                    int32_t number);
    // Each line is built in `pending_` and ends here.
    void end_line();
    void fail(const char* reason);
    // The reason errno gives, `otherwise` without one.
    void fail_with_errno(const char* otherwise);

    static constexpr std::size_t block_bytes = 64 * 1024;

    std::ostream* stream_ = nullptr;
    std::FILE* file_ = nullptr;
    std::string name_;
    std::string pending_;
    std::string error_;
    bool reader_gone_ = false;
};

}  // namespace tarnwick::bench
