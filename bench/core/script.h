// The script language: lines, words and numbers; the commands are in commands.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bench/core/failure.h"

namespace tarnwick::bench {

// The words of one line, the comment removed; empty for a blank or comment line.
std::vector<std::string> split_words(std::string_view line);

// INT: decimal with an optional sign, or 0x and hex digits. Empty if malformed or
// beyond 64 bits.
std::optional<int64_t> parse_int(std::string_view word);
// VALUE: a floating-point number as strtod reads it (exponents, hex, nan, inf), nothing after it.
std::optional<double> parse_value(std::string_view word);

// Reads the script line by line; a line longer than max_line_bytes is a script error. A
// UTF-8 byte-order mark before the first line is left out.
class LineReader {
public:
    static constexpr std::size_t max_line_bytes = 64 * 1024;

    explicit LineReader(std::istream& in) : in_(in) {}
    // The next line without its end; empty at the end of the script. Throws ScriptError.
    std::optional<std::string> next();
    std::size_t line_number() const { return line_number_; }

private:
    std::istream& in_;
    std::size_t line_number_ = 0;
};

// 'WORD', escaped as the trace escapes texts: a word as messages show it.
std::string quoted(std::string_view word);

// Readers of one word of a command; each throws ScriptError with the message the
// script's author sees.
// INT within [low, high]: "bad number", or "number out of range" with the range.
int64_t int_word(std::string_view word, int64_t low, int64_t high);
uint32_t uint32_word(std::string_view word);  // a token, a resource id
uint32_t bits32_word(std::string_view word);  // a signed decimal, or any 32-bit pattern in hex
int32_t int32_word(std::string_view word);    // the same bits, as the module takes them
int64_t ms_word(std::string_view word);       // milliseconds the wall clock may move by
double value_word(std::string_view word);     // VALUE
// A command of `low` to `high` words, its name counted; the message shows `syntax`, the
// command as it is written ("click GAUGE X Y [EVENT]").
void expect_words(const std::vector<std::string>& words, std::size_t low, std::size_t high,
                  std::string_view syntax);

// The name nearest to `word`, if it is near enough to be a slip of the keyboard: a letter
// left out, added, changed, or two letters swapped (twice for longer names), case aside.
std::optional<std::string_view> nearest_name(std::string_view word,
                                             std::span<const std::string_view> names);
// "unknown WHAT 'WORD' (did you mean 'NEAR'?), expected A, B or C": what a word that
// names none of `names` is told; the hint only when one is near.
std::string unknown_name(std::string_view what, std::string_view word,
                         std::span<const std::string_view> names);

// The command's words joined by single spaces, as the trace shows it.
std::string join_words(const std::vector<std::string>& words);

}  // namespace tarnwick::bench
