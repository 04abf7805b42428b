/*
 * Formats the trace: one text line per host interaction, written to out_ in a fixed form so traces
 * from different runs and builds can be compared line by line. format_double, escape_text and
 * format_hex give numbers, strings and flags a spelling that does not depend on the C library or
 * the locale. Each Trace method builds its line and hands it to line, which adds the newline.
 */
#include "bench/trace.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tarnwick::bench {

std::string format_double(double value)
{
    // NaN is spelled out so that every build writes the same text for it.
    if (std::isnan(value)) {
        return "nan";
    }
    // to_chars with a precision is defined as printf with that precision, but does not
    // depend on the C library's printf, which differs between builds.
    std::array<char, 64> buffer{};
    // Uses 17 significant digits, enough to tell any two doubles apart: 0.1 is written as
    // 0.10000000000000001.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 17);
    return std::string(buffer.data(), result.ptr);
}

std::string escape_text(std::string_view text)
{
    static constexpr char hex_digits[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A quote or backslash gets a backslash before it. Any byte outside printable ASCII
        // becomes a lowercase escape: a newline is \x0a and byte 0xC3 is \xc3.
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (byte < 0x20 || byte > 0x7E) {
            escaped += "\\x";
            escaped += hex_digits[byte >> 4];
            escaped += hex_digits[byte & 0xF];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string format_hex(uint32_t value, int digits)
{
    std::array<char, 16> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, 16);
    std::string text(buffer.data(), result.ptr);
    for (char& c : text) {
        if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    // Pads with zeros but never truncates: (0x1a, 4) gives 0x001A, while (0x12345, 4) gives
    // 0x12345.
    if (text.size() < static_cast<std::size_t>(digits)) {
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    }
    return "0x" + text;
}

void Trace::line(const std::string& text)
{
    // Each line ends with a newline; the stream is not flushed here.
    out_ << text << '\n';
}

void Trace::command(std::string_view text)
{
    line("> " + std::string(text));
}

void Trace::read(uint32_t token)
{
    line("read " + std::to_string(token));
}

void Trace::event(uint32_t id, int32_t value)
{
    // The ID is printed as signed, so 0xFFFFFFFF appears as -1.
    line("event " + std::to_string(static_cast<int32_t>(id)) + " " + std::to_string(value));
}

void Trace::sound_load(uint32_t resource_id, int32_t result)
{
    line("sound load " + format_hex(resource_id, 4) + " -> " + std::to_string(result));
}

void Trace::sound_volume(uint32_t resource_id, int32_t volume)
{
    line("sound volume " + format_hex(resource_id, 4) + " " + std::to_string(volume));
}

void Trace::sound_play(uint32_t resource_id, int32_t result)
{
    line("sound play " + format_hex(resource_id, 4) + " -> " + std::to_string(result));
}

void Trace::sound_free(uint32_t resource_id)
{
    line("sound free " + format_hex(resource_id, 4));
}

void Trace::icon(std::string_view gauge, double value)
{
    line("icon " + std::string(gauge) + " " + format_double(value));
}

void Trace::text(std::string_view gauge, std::size_t index, std::string_view text, double value)
{
    line("text " + std::string(gauge) + " " + std::to_string(index) + " \"" + escape_text(text) + "\" " +
         format_double(value));
}

void Trace::overflow(std::string_view gauge, std::size_t index)
{
    line("overflow " + std::string(gauge) + " " + std::to_string(index));
}

void Trace::unexpected_service(uint32_t offset)
{
    line("unexpected service " + std::to_string(offset));
}

void Trace::mouse(std::string_view gauge, std::size_t area, uint32_t flags, uint32_t result)
{
    // Flags and result are always written with at least 8 hex digits.
    line("mouse " + std::string(gauge) + " " + std::to_string(area) + " " + format_hex(flags, 8) + " -> " +
         format_hex(result, 8));
}

void Trace::service(std::string_view routine, std::string_view gauge, std::size_t index,
                    std::optional<int32_t> value)
{
    std::string text = "service " + std::string(routine) + " " + std::string(gauge) + " " + std::to_string(index);
    // Without a value, the line ends at the index.
    if (value) {
        text += " " + std::to_string(*value);
    }
    line(text);
}

}  // namespace tarnwick::bench
