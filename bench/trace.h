// The trace: every line the bench writes on standard output, and the one way numbers and
// texts are spelled in it, so that every build gives the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tarnwick::bench {

// printf's %.17g, except that every NaN is "nan" whatever its sign bit.
std::string format_double(double value);

// `"` and `\` get a backslash; bytes outside 0x20..0x7E become \xHH (lower-case hex).
std::string escape_text(std::string_view text);

// 0x followed by at least `digits` upper-case hex digits.
std::string format_hex(uint32_t value, int digits);

class Trace {
public:
    explicit Trace(std::ostream& out) : out_(out) {}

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
    void flush() { out_.flush(); }

private:
    void line(const std::string& text);

    std::ostream& out_;
};

}  // namespace tarnwick::bench
