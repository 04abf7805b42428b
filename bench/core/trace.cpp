#include "bench/core/trace.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "bench/os/float_text.h"
#include "bench/os/standard_streams.h"

namespace tarnwick::bench {

namespace {

template <class Int>
void append_int(std::string& out, Int value)
{
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), static_cast<std::size_t>(result.ptr - digits.data()));
}

void append_hex(std::string& out, uint32_t value, int digits)
{
    static constexpr char hex_digits[] = "0123456789ABCDEF";
    std::array<char, 8> text{};
    int count = 0;
    do {
        text[static_cast<std::size_t>(count++)] = hex_digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    out += "0x";
    out.append(static_cast<std::size_t>(std::max(digits - count, 0)), '0');
    while (count > 0) {
        out += text[static_cast<std::size_t>(--count)];
    }
}

// Below this every integral double has at most 17 digits, so %.17g spells it as the integer.
constexpr double plain_integer_limit = 1e17;

}  // namespace

void append_double(std::string& out, double value)
{
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    // Most values the module returns are whole numbers: spelled straight from the integer.
    if (std::fabs(value) < plain_integer_limit && value == std::trunc(value) &&
        !(value == 0.0 && std::signbit(value))) {
        append_int(out, static_cast<int64_t>(value));
        return;
    }
    char text[float_text_room];
    out.append(text, format_general_17(value, text));
}

std::string format_double(double value)
{
    std::string text;
    append_double(text, value);
    return text;
}

void append_escaped(std::string& out, std::string_view text)
{
    static constexpr char hex_digits[] = "0123456789abcdef";
    const auto plain = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte <= 0x7E && c != '"' && c != '\\';
    };
    // Most texts need no escape at all: those go in whole.
    std::size_t start = 0;
    while (start < text.size() && plain(text[start])) {
        ++start;
    }
    out.append(text.data(), start);
    for (const char c : text.substr(start)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte > 0x7E) {
            out += "\\x";
            out += hex_digits[byte >> 4];
            out += hex_digits[byte & 0xF];
        } else {
            out += c;
        }
    }
}

std::string escape_text(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    append_escaped(escaped, text);
    return escaped;
}

std::string shown_name(std::string_view name)
{
    static constexpr char hex_digits[] = "0123456789abcdef";
    std::string shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += hex_digits[byte >> 4];
            shown += hex_digits[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown;
}

bool has_control_character(std::string_view name)
{
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

std::string format_hex(uint32_t value, int digits)
{
    std::string text;
    append_hex(text, value, digits);
    return text;
}

void Trace::fail(const char* reason)
{
    if (error_.empty()) {
        error_ = "cannot write the trace to " + name_ + ": " + reason;
    }
}

void Trace::fail_with_errno(const char* otherwise)
{
    if (error_.empty()) {
        reader_gone_ = errno == EPIPE;
    }
    fail(errno != 0 ? std::strerror(errno) : otherwise);
}

bool Trace::flush()
{
    if (failed()) {
        pending_.clear();
        return false;
    }
    if (stream_ != nullptr) {
        stream_->write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
        stream_->flush();
        if (!*stream_) {
            fail("the stream failed");
        }
    } else if (file_ != nullptr && (!pending_.empty() || std::ferror(file_) != 0)) {
        errno = write_to_stream(file_, pending_.data(), pending_.size());
        if (errno != 0 || std::ferror(file_) != 0) {
            fail_with_errno("a write failed");
        }
    }
    pending_.clear();
    return !failed();
}

bool Trace::close()
{
    flush();
    if (file_ != nullptr) {
        errno = 0;
        // A close cut short by a signal has closed the file all the same.
        if (std::fclose(file_) != 0 && errno != EINTR) {
            fail_with_errno("closing failed");
        }
        file_ = nullptr;
    }
    return !failed();
}

void Trace::end_line()
{
    pending_ += '\n';
    if (stream_ != nullptr || pending_.size() >= block_bytes) {
        flush();
    }
}

void Trace::command(std::string_view text)
{
    if (!heard()) {
        return;
    }
    pending_ += "> ";
    pending_ += text;
    end_line();
}

void Trace::read(uint32_t token)
{
    if (!heard()) {
        return;
    }
    pending_ += "read ";
    append_int(pending_, token);
    end_line();
}

void Trace::event(uint32_t id, int32_t value)
{
    if (!heard()) {
        return;
    }
    pending_ += "event ";
    append_int(pending_, static_cast<int32_t>(id));
    pending_ += ' ';
    append_int(pending_, value);
    end_line();
}

void Trace::sound_line(std::string_view action, uint32_t resource_id, std::string_view separator,
                       int32_t number)
{
    if (!heard()) {
        return;
    }
    pending_ += "sound ";
    pending_ += action;
    pending_ += ' ';
    append_hex(pending_, resource_id, 4);
    pending_ += separator;
    append_int(pending_, number);
    end_line();
}

void Trace::sound_load(uint32_t resource_id, int32_t result)
{
    sound_line("load", resource_id, " -> ", result);
}

void Trace::sound_volume(uint32_t resource_id, int32_t volume)
{
    sound_line("volume", resource_id, " ", volume);
}

void Trace::sound_play(uint32_t resource_id, int32_t result)
{
    sound_line("play", resource_id, " -> ", result);
}

void Trace::sound_free(uint32_t resource_id)
{
    if (!heard()) {
        return;
    }
    pending_ += "sound free ";
    append_hex(pending_, resource_id, 4);
    end_line();
}

void Trace::icon(std::string_view gauge, double value)
{
    if (!heard()) {
        return;
    }
    pending_ += "icon ";
    pending_ += gauge;
    pending_ += ' ';
    append_double(pending_, value);
    end_line();
}

void Trace::text(std::string_view gauge, std::size_t index, std::string_view text, double value)
{
    if (!heard()) {
        return;
    }
    pending_ += "text ";
    pending_ += gauge;
    pending_ += ' ';
    append_int(pending_, index);
    pending_ += " \"";
    append_escaped(pending_, text);
    pending_ += "\" ";
    append_double(pending_, value);
    end_line();
}

void Trace::overflow(std::string_view gauge, std::size_t index)
{
    if (!heard()) {
        return;
    }
    pending_ += "overflow ";
    pending_ += gauge;
    pending_ += ' ';
    append_int(pending_, index);
    end_line();
}

void Trace::unexpected_service(uint32_t offset)
{
    if (!heard()) {
        return;
    }
    pending_ += "unexpected service ";
    append_int(pending_, offset);
    end_line();
}

void Trace::mouse(std::string_view gauge, std::size_t area, uint32_t flags, uint32_t result)
{
    if (!heard()) {
        return;
    }
    pending_ += "mouse ";
    pending_ += gauge;
    pending_ += ' ';
    append_int(pending_, area);
    pending_ += ' ';
    append_hex(pending_, flags, 8);
    pending_ += " -> ";
    append_hex(pending_, result, 8);
    end_line();
}

void Trace::service(std::string_view routine, std::string_view gauge, std::size_t index,
                    std::optional<int32_t> value)
{
    if (!heard()) {
        return;
    }
    pending_ += "service ";
    pending_ += routine;
    pending_ += ' ';
    pending_ += gauge;
    pending_ += ' ';
    append_int(pending_, index);
    if (value) {
        pending_ += ' ';
        append_int(pending_, *value);
    }
    end_line();
}

}  // namespace tarnwick::bench
