// The script's commands, each a record of its checked words with
//   syntax        its name, how many words it takes and whether it needs the module;
//   parse(words)  reads the words into the record, or throws ScriptError;
//   run(bench, line)  checks what only the running bench can tell (the gauges, the
//                 clock's range), traces `line` and does it.
// `Command` lists them all, and the table of commands is made from that list: a new
// command is a record here, its parse and run in commands.cpp, and its name in `Command`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bench/core/gauge_routine.h"

struct GAUGEHDR;

namespace tarnwick::bench {

class Host;
class LoadedModule;
class MediaRecorder;
class ModelLink;
class SoundLibrary;
class Trace;
class WallClock;

using Words = std::vector<std::string>;

// What the commands act on: the session's parts, and the module, loaded by the first
// command that needs it.
class CommandContext {
public:
    CommandContext(Trace& trace, WallClock& clock, SoundLibrary& sounds, Host& host,
                   ModelLink& model, MediaRecorder& media, std::string module_path);
    ~CommandContext();
    CommandContext(const CommandContext&) = delete;
    CommandContext& operator=(const CommandContext&) = delete;

    bool module_loaded() const { return module_ != nullptr; }
    // Loads the module, once; throws LoadError.
    void load_module();
    // The first gauge of the module's table with this name; throws ScriptError if none.
    GAUGEHDR* gauge(const std::string& name) const;
    // The same, and it must be on the panel.
    GAUGEHDR* gauge_on_panel(const std::string& name) const;

    Trace& trace;
    WallClock& clock;
    SoundLibrary& sounds;
    Host& host;
    ModelLink& model;
    MediaRecorder& media;

private:
    std::string module_path_;
    std::unique_ptr<LoadedModule> module_;
};

// How a command is written: its name, the fewest and most words it takes (its name
// counted), and whether the module is loaded before it runs.
enum ModuleUse { without_module, with_module };
struct Syntax {
    std::string_view name;
    std::size_t min_words;
    std::size_t max_words;
    ModuleUse module;
};

namespace command {

constexpr std::size_t any_number = std::numeric_limits<std::size_t>::max();

// zone NAME: the local time zone from now on.
struct Zone {
    static constexpr Syntax syntax{"zone", 2, 2, without_module};
    static Zone parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    std::string name;
};

// clock YYYY-MM-DDTHH:MM:SS.mmmZ: sets the wall clock.
struct Clock {
    static constexpr Syntax syntax{"clock", 2, 2, without_module};
    static Clock parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    int64_t ms;
};

// wait MS: moves the wall clock.
struct Wait {
    static constexpr Syntax syntax{"wait", 2, 2, without_module};
    static Wait parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    int64_t ms;
};

// load: loads the module now rather than at the first command that needs it.
struct Load {
    static constexpr Syntax syntax{"load", 1, 1, without_module};
    static Load parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;
};

// var TOKEN VALUE: a host variable's value from now on.
struct Var {
    static constexpr Syntax syntax{"var", 3, 3, without_module};
    static Var parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    uint32_t token;
    double value;
};

// soundlib RES load R, soundlib RES play R [COUNT]: what the sound library answers.
struct Soundlib {
    static constexpr Syntax syntax{"soundlib", 4, 5, without_module};
    static Soundlib parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    enum class Action { load, play };
    uint32_t resource_id;
    Action action;
    int32_t result;
    std::optional<uint64_t> count;  // play only; none: every play
};

// install GAUGE...: puts gauges on the panel, in order.
struct Install {
    static constexpr Syntax syntax{"install", 2, any_number, with_module};
    static Install parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    std::vector<std::string> gauges;
};

// remove GAUGE: takes the gauge's first instance off the panel.
struct Remove {
    static constexpr Syntax syntax{"remove", 2, 2, with_module};
    static Remove parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    std::string gauge;
};

// frame [N [MS]]: N frames, the wall clock moving MS before each.
struct Frame {
    static constexpr Syntax syntax{"frame", 1, 3, with_module};
    static Frame parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    int64_t count;
    int64_t ms;
};

// click GAUGE X Y [EVENT]: a mouse event, `left` unless named.
struct Click {
    static constexpr Syntax syntax{"click", 4, 5, with_module};
    static Click parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    std::string gauge;
    int32_t x;
    int32_t y;
    uint32_t flags;
};

// call GAUGE ROUTINE [INT]: runs one routine of the gauge's header.
struct Call {
    static constexpr Syntax syntax{"call", 3, 4, with_module};
    static Call parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    std::string gauge;
    Routine routine;
    int32_t value;
};

// callback GAUGE SERVICE [INT]: calls the gauge's callback.
struct Callback {
    static constexpr Syntax syntax{"callback", 3, 4, with_module};
    static Callback parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    std::string gauge;
    int32_t service;
    std::optional<uint32_t> extra;
};

// snapshot FILE.png: a picture of the panel.
struct Snapshot {
    static constexpr Syntax syntax{"snapshot", 2, 2, without_module};
    static Snapshot parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    std::string file;
};

// model winch [HEADWIND] (on), model off.
struct Model {
    static constexpr Syntax syntax{"model", 2, 3, without_module};
    static Model parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    bool on;
    double headwind_kmh;
};

}  // namespace command

// Every command of the script language.
using Command = std::variant<command::Zone, command::Clock, command::Wait, command::Load,
                             command::Var, command::Soundlib, command::Install, command::Remove,
                             command::Frame, command::Click, command::Call, command::Callback,
                             command::Snapshot, command::Model>;

// The command the words spell, checked for everything the words alone can tell (gauge
// names are checked against the module when it runs). Throws ScriptError.
Command parse_command(const Words& words);

// Whether the command needs the module loaded before it runs.
bool needs_module(const Command& command);

// Runs the command, loading the module first if it needs it; `line` is its line as the
// trace shows it. Throws ScriptError, or a Failure that stops the run.
void run_command(CommandContext& bench, const Command& command, std::string_view line);

}  // namespace tarnwick::bench
