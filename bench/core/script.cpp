#include "bench/core/script.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "bench/core/trace.h"
#include "bench/core/wall_clock.h"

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
    auto format = std::chars_format::general;
    std::string_view body = word;
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        format = std::chars_format::hex;
        body.remove_prefix(2);
    }
    // from_chars reads a '-' of its own; the sign was taken above, so none may follow.
    if (body.empty() || body[0] == '-' || body[0] == '+') {
        return std::nullopt;
    }
    if (format == std::chars_format::hex && !is_hex_digit(body[0]) && body[0] != '.') {
        return std::nullopt;
    }
    double value = 0;
    const char* const end = body.data() + body.size();
    const auto result = std::from_chars(body.data(), end, value, format);
    if (result.ptr != end) {
        return std::nullopt;
    }
    if (result.ec == std::errc::result_out_of_range) {
        // strtod's answer beyond the range of doubles: infinity or zero. The word has
        // been checked, so strtod reads all of it the same way.
        const std::string copy(word);
        value = std::abs(std::strtod(copy.c_str(), nullptr));
    } else if (result.ec != std::errc{}) {
        return std::nullopt;
    }
    return negative ? -value : value;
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

namespace {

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

constexpr int64_t int32_min = std::numeric_limits<int32_t>::min();
constexpr int64_t uint32_max = std::numeric_limits<uint32_t>::max();
constexpr int64_t int64_max = std::numeric_limits<int64_t>::max();

// A 32-bit unsigned quantity: a token, a resource id.
uint32_t uint32_word(std::string_view word)
{
    return static_cast<uint32_t>(int_word(word, 0, uint32_max));
}

// A 32-bit value: signed decimal, or any 32-bit pattern in hex.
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

void expect_words(const std::vector<std::string>& words, std::size_t low, std::size_t high)
{
    if (words.size() < low || words.size() > high) {
        throw ScriptError("wrong number of words for " + quoted(words[0]));
    }
}

Routine routine_word(std::string_view word)
{
    static constexpr std::array<std::pair<std::string_view, Routine>, 7> routines{{
        {"query", Routine::query},
        {"install", Routine::install},
        {"initialize", Routine::initialize},
        {"update", Routine::update},
        {"generate", Routine::generate},
        {"draw", Routine::draw},
        {"kill", Routine::kill},
    }};
    for (const auto& [name, routine] : routines) {
        if (word == name) {
            return routine;
        }
    }
    throw ScriptError("unknown routine " + quoted(word));
}

uint32_t mouse_event_word(std::string_view word)
{
    static constexpr std::array<std::pair<std::string_view, uint32_t>, 9> events{{
        {"left", 0x20000000u},
        {"right", 0x80000000u},
        {"middle", 0x40000000u},
        {"leftdouble", 0x04000000u},
        {"leftdrag", 0x00800000u},
        {"leftrelease", 0x00080000u},
        {"leftrepeat", 0x00200000u},
        {"wheelup", 0x00004000u},
        {"wheeldown", 0x00002000u},
    }};
    for (const auto& [name, flags] : events) {
        if (word == name) {
            return flags;
        }
    }
    throw ScriptError("unknown mouse event " + quoted(word));
}

}  // namespace

Command parse_command(const std::vector<std::string>& words)
{
    const std::string_view name = words.at(0);
    const auto word = [&](std::size_t i) -> std::string_view { return words[i]; };

    if (name == "zone") {
        expect_words(words, 2, 2);
        return command::Zone{words[1]};
    }
    if (name == "clock") {
        expect_words(words, 2, 2);
        const auto ms = parse_instant(word(1));
        if (!ms) {
            throw ScriptError("bad clock " + quoted(word(1)) + ", expected YYYY-MM-DDTHH:MM:SS.mmmZ");
        }
        return command::Clock{*ms};
    }
    if (name == "wait") {
        expect_words(words, 2, 2);
        return command::Wait{ms_word(word(1))};
    }
    if (name == "load") {
        expect_words(words, 1, 1);
        return command::Load{};
    }
    if (name == "var") {
        expect_words(words, 3, 3);
        const uint32_t token = uint32_word(word(1));
        const auto value = parse_value(word(2));
        if (!value) {
            throw ScriptError("bad number " + quoted(word(2)));
        }
        return command::Var{token, *value};
    }
    if (name == "soundlib") {
        expect_words(words, 4, 5);
        const uint32_t resource_id = uint32_word(word(1));
        const int32_t result = int32_word(word(3));
        if (word(2) == "load") {
            expect_words(words, 4, 4);
            return command::SoundLoad{resource_id, result};
        }
        if (word(2) == "play") {
            std::optional<uint64_t> count;
            if (words.size() == 5) {
                count = static_cast<uint64_t>(int_word(word(4), 0, int64_max));
            }
            return command::SoundPlay{resource_id, result, count};
        }
        throw ScriptError("unknown soundlib action " + quoted(word(2)) + ", expected load or play");
    }
    if (name == "install") {
        expect_words(words, 2, std::numeric_limits<std::size_t>::max());
        return command::Install{std::vector<std::string>(words.begin() + 1, words.end())};
    }
    if (name == "remove") {
        expect_words(words, 2, 2);
        return command::Remove{words[1]};
    }
    if (name == "frame") {
        expect_words(words, 1, 3);
        const int64_t count = words.size() > 1 ? int_word(word(1), 0, int64_max) : 1;
        const int64_t ms = words.size() > 2 ? ms_word(word(2)) : 0;
        return command::Frame{count, ms};
    }
    if (name == "click") {
        expect_words(words, 4, 5);
        const int32_t x = int32_word(word(2));
        const int32_t y = int32_word(word(3));
        const uint32_t flags = words.size() > 4 ? mouse_event_word(word(4)) : 0x20000000u;
        return command::Click{words[1], x, y, flags};
    }
    if (name == "call") {
        expect_words(words, 3, 4);
        const Routine routine = routine_word(word(2));
        const bool takes_value = routine == Routine::install || routine == Routine::generate;
        if (words.size() == 4 && !takes_value) {
            throw ScriptError("wrong number of words for 'call': routine " + quoted(word(2)) + " takes no value");
        }
        return command::Call{words[1], routine, words.size() == 4 ? int32_word(word(3)) : 0};
    }
    if (name == "callback") {
        expect_words(words, 3, 4);
        const int32_t service = int32_word(word(2));
        std::optional<uint32_t> extra;
        if (words.size() == 4) {
            extra = bits32_word(word(3));
        }
        return command::Callback{words[1], service, extra};
    }
    if (name == "snapshot") {
        expect_words(words, 2, 2);
        if (has_control_character(words[1])) {
            throw ScriptError("bad file name " + quoted(word(1)) + ": it holds a control character");
        }
        return command::Snapshot{words[1]};
    }
    if (name == "model") {
        expect_words(words, 2, 3);
        if (word(1) == "off") {
            expect_words(words, 2, 2);
            return command::Model{false, 0.0};
        }
        if (word(1) != "winch") {
            throw ScriptError("unknown model " + quoted(word(1)) + ", expected winch or off");
        }
        double headwind = 0.0;
        if (words.size() == 3) {
            const auto value = parse_value(word(2));
            // Beyond these the launch is no longer a winch launch worth flying.
            if (!value || !(*value >= -20.0 && *value <= 60.0)) {
                throw ScriptError("bad headwind " + quoted(word(2)) + ", expected km/h from -20 to 60");
            }
            headwind = *value;
        }
        return command::Model{true, headwind};
    }
    throw ScriptError("unknown command " + quoted(name));
}

bool needs_module(const Command& command)
{
    return std::holds_alternative<command::Install>(command) || std::holds_alternative<command::Remove>(command) ||
           std::holds_alternative<command::Frame>(command) || std::holds_alternative<command::Click>(command) ||
           std::holds_alternative<command::Call>(command) || std::holds_alternative<command::Callback>(command);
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
