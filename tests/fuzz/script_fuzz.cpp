// libFuzzer over the script reader: any bytes must end in commands or script errors,
// never in a crash, a sanitizer report or a hang.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "bench/app/commands.h"
#include "bench/core/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarnwick::bench;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    LineReader reader(in);
    try {
        while (const auto line = reader.next()) {
            const auto words = split_words(*line);
            if (words.empty()) {
                continue;
            }
            try {
                const Command command = parse_command(words);
                (void)needs_module(command);
                (void)join_words(words);
            } catch (const ScriptError&) {
            }
        }
    } catch (const ScriptError&) {
    }
    return 0;
}
