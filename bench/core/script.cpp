#include "bench/core/script.h"

#include <charconv>
#include <limits>
#include <string>

#include "bench/core/trace.h"
#include "bench/core/wall_clock.h"
#include "bench/os/float_text.h"

namespace tarnwick::bench {

std::vector<std::string> split_words(std::string_view line)
{
    line = line.substr(0, line.find('#'));
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) {
            break;
        }
        std::size_t end = line.find_first_of(" \t", start);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        words.emplace_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_hex_digit(char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Digits only, in the given base, no sign: from_chars would take a '-'.
std::optional<uint64_t> parse_digits(std::string_view digits, int base)
{
    if (digits.empty()) {
        return std::nullopt;
    }
    for (const char c : digits) {
        if (base == 16 ? !is_hex_digit(c) : !is_digit(c)) {
            return std::nullopt;
        }
    }
    uint64_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (result.ec != std::errc{} || result.ptr != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<int64_t> parse_int(std::string_view word)
{
    constexpr uint64_t int64_max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        const auto value = parse_digits(word.substr(2), 16);
        if (!value || *value > int64_max) {
            return std::nullopt;
        }
        return static_cast<int64_t>(*value);
    }
    bool negative = false;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    const auto magnitude = parse_digits(word, 10);
    if (!magnitude || *magnitude > int64_max + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    return negative ? static_cast<int64_t>(0 - *magnitude) : static_cast<int64_t>(*magnitude);
}

std::optional<double> parse_value(std::string_view word)
{
    bool negative = false;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    bool hex = false;
    std::string_view body = word;
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        hex = true;
        body.remove_prefix(2);
    }
    // A sign was taken above, so none may follow.
    if (body.empty() || body[0] == '-' || body[0] == '+') {
        return std::nullopt;
    }
    if (hex && !is_hex_digit(body[0]) && body[0] != '.') {
        return std::nullopt;
    }
    const auto value = parse_double_text(body, hex);
    if (!value) {
        return std::nullopt;
    }
    return negative ? -*value : *value;
}

std::optional<std::string> LineReader::next()
{
    std::streambuf* const buffer = in_.rdbuf();
    std::string line;
    bool any = false;
    for (;;) {
        const auto c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            break;
        }
        any = true;
        if (c == '\n') {
            break;
        }
        if (line.size() == max_line_bytes) {
            ++line_number_;
            throw ScriptError("line too long");
        }
        line += static_cast<char>(c);
    }
    if (!any) {
        return std::nullopt;
    }
    ++line_number_;
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // Editors that save UTF-8 with a byte-order mark put it before the first line.
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (line_number_ == 1 && line.starts_with(byte_order_mark)) {
        line.erase(0, byte_order_mark.size());
    }
    return line;
}

std::string quoted(std::string_view word)
{
    return "'" + escape_text(word) + "'";
}

int64_t int_word(std::string_view word, int64_t low, int64_t high)
{
    const auto value = parse_int(word);
    if (!value) {
        throw ScriptError("bad number " + quoted(word));
    }
    if (*value < low || *value > high) {
        throw ScriptError("number out of range " + quoted(word));
    }
    return *value;
}

namespace {

constexpr int64_t int32_min = std::numeric_limits<int32_t>::min();
constexpr int64_t uint32_max = std::numeric_limits<uint32_t>::max();

}  // namespace

uint32_t uint32_word(std::string_view word)
{
    return static_cast<uint32_t>(int_word(word, 0, uint32_max));
}

uint32_t bits32_word(std::string_view word)
{
    return static_cast<uint32_t>(int_word(word, int32_min, uint32_max));
}

int32_t int32_word(std::string_view word)
{
    return static_cast<int32_t>(bits32_word(word));
}

int64_t ms_word(std::string_view word)
{
    return int_word(word, -WallClock::limit_ms, WallClock::limit_ms);
}

double value_word(std::string_view word)
{
    const auto value = parse_value(word);
    if (!value) {
        throw ScriptError("bad number " + quoted(word));
    }
    return *value;
}

void expect_words(const std::vector<std::string>& words, std::size_t low, std::size_t high)
{
    if (words.size() < low || words.size() > high) {
        throw ScriptError("wrong number of words for " + quoted(words[0]));
    }
}

std::string join_words(const std::vector<std::string>& words)
{
    std::string text;
    for (const auto& w : words) {
        if (!text.empty()) {
            text += ' ';
        }
        text += w;
    }
    return text;
}

}  // namespace tarnwick::bench
