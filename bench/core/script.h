// The script language: lines, words, numbers and the commands they make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bench/core/failure.h"
#include "bench/core/gauge_routine.h"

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

namespace command {
struct Zone { std::string name; };
struct Clock { int64_t ms; };
struct Wait { int64_t ms; };
struct Load {};
struct Var { uint32_t token; double value; };
struct SoundLoad { uint32_t resource_id; int32_t result; };
struct SoundPlay { uint32_t resource_id; int32_t result; std::optional<uint64_t> count; };
struct Install { std::vector<std::string> gauges; };
struct Remove { std::string gauge; };
struct Frame { int64_t count; int64_t ms; };
struct Click { std::string gauge; int32_t x; int32_t y; uint32_t flags; };
struct Call { std::string gauge; Routine routine; int32_t value; };
struct Callback { std::string gauge; int32_t service; std::optional<uint32_t> extra; };
struct Snapshot { std::string file; };
// `model winch [HEADWIND]` (on) or `model off`.
struct Model { bool on; double headwind_kmh; };
}  // namespace command

using Command = std::variant<command::Zone, command::Clock, command::Wait, command::Load, command::Var,
                             command::SoundLoad, command::SoundPlay, command::Install, command::Remove,
                             command::Frame, command::Click, command::Call, command::Callback, command::Snapshot, command::Model>;

// The command the words spell, checked for everything the words alone can tell (gauge
// names are checked against the module later). Throws ScriptError.
Command parse_command(const std::vector<std::string>& words);

// Whether the command needs the module loaded before it runs.
bool needs_module(const Command& command);

// The command's words joined by single spaces, as the trace shows it.
std::string join_words(const std::vector<std::string>& words);

}  // namespace tarnwick::bench
