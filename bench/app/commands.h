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
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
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
    // Ends the module, if loaded: its deinit routine, then its unload-time work.
    void unload_module();
    // The first gauge of the module's table with this name; throws ScriptError if none.
    GAUGEHDR* gauge(const std::string& name) const;
    // The same, and it must be on the panel.
    GAUGEHDR* gauge_on_panel(const std::string& name) const;

    // Tells the script's author of something odd that is no error (standard error,
    // with the script's line once a session runs).
    std::function<void(const std::string&)> warn;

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
// counted), whether the module is loaded before it runs, and for its users (messages,
// --help) the command as it is written and what it does, in one line.
enum ModuleUse { without_module, with_module };
struct Syntax {
    std::string_view name;
    std::size_t min_words;
    std::size_t max_words;
    ModuleUse module;
    std::string_view usage;
    std::string_view summary;
};

namespace command {

constexpr std::size_t any_number = std::numeric_limits<std::size_t>::max();

struct Zone {
    static constexpr Syntax syntax{
        "zone",         2,           2,
        without_module, "zone NAME", "the local time zone from now on (IANA name; default UTC)"};
    static Zone parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    std::string name;
};

struct Clock {
    static constexpr Syntax syntax{"clock",
                                   2,
                                   2,
                                   without_module,
                                   "clock YYYY-MM-DDTHH:MM:SS.mmmZ",
                                   "sets the wall clock to this UTC instant"};
    static Clock parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    int64_t ms;
};

struct Wait {
    static constexpr Syntax syntax{
        "wait", 2, 2, without_module, "wait MS", "moves the wall clock by MS milliseconds"};
    static Wait parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    int64_t ms;
};

struct Load {
    static constexpr Syntax syntax{
        "load",         1,      1,
        without_module, "load", "loads the module now, not at the first command that needs it"};
    static Load parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;
};

struct Var {
    static constexpr Syntax syntax{"var",
                                   3,
                                   3,
                                   without_module,
                                   "var TOKEN VALUE",
                                   "host variable TOKEN holds VALUE from now on"};
    static Var parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    uint32_t token;
    double value;
};

struct Soundlib {
    static constexpr Syntax syntax{"soundlib",
                                   4,
                                   5,
                                   without_module,
                                   "soundlib RES (load R | play R [COUNT])",
                                   "what the sound library answers for sound RES"};
    static Soundlib parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    enum class Action { load, play };
    uint32_t resource_id;
    Action action;
    int32_t result;
    std::optional<uint64_t> count;  // play only; none: every play
};

struct Install {
    static constexpr Syntax syntax{
        "install",          2,
        any_number,         with_module,
        "install GAUGE...", "puts the gauges on the panel, in this order"};
    static Install parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    std::vector<std::string> gauges;
};

struct Parameters {
    static constexpr Syntax syntax{"parameters",
                                   2,
                                   any_number,
                                   with_module,
                                   "parameters GAUGE [TEXT...]",
                                   "GAUGE's header's parameters read TEXT from now on"};
    static Parameters parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    std::string gauge;
    std::string text;
};

struct Remove {
    static constexpr Syntax syntax{"remove",
                                   2,
                                   2,
                                   with_module,
                                   "remove GAUGE",
                                   "takes the first instance of GAUGE off the panel"};
    static Remove parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    std::string gauge;
};

struct Frame {
    static constexpr Syntax syntax{"frame",
                                   1,
                                   3,
                                   with_module,
                                   "frame [N [MS]]",
                                   "N frames (default 1), the clock moving MS before each"};
    static Frame parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    int64_t count;
    int64_t ms;
};

struct Click {
    static constexpr Syntax syntax{"click",
                                   4,
                                   5,
                                   with_module,
                                   "click GAUGE X Y [EVENT]",
                                   "a mouse event (default left) at pixel X, Y of GAUGE"};
    static Click parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    std::string gauge;
    int32_t x;
    int32_t y;
    uint32_t flags;
};

struct Call {
    static constexpr Syntax syntax{"call",
                                   3,
                                   4,
                                   with_module,
                                   "call GAUGE ROUTINE [INT]",
                                   "calls one standard routine of GAUGE's header"};
    static Call parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    std::string gauge;
    Routine routine;
    int32_t value;
};

struct Callback {
    static constexpr Syntax syntax{"callback",
                                   3,
                                   4,
                                   with_module,
                                   "callback GAUGE SERVICE [INT]",
                                   "calls GAUGE's gauge callback with service SERVICE"};
    static Callback parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    std::string gauge;
    int32_t service;
    std::optional<uint32_t> extra;
};

struct Snapshot {
    static constexpr Syntax syntax{"snapshot",
                                   2,
                                   2,
                                   without_module,
                                   "snapshot FILE.png",
                                   "a picture of the panel as it stands"};
    static Snapshot parse(const Words& words);
    void run(CommandContext& bench, std::string_view line) const;

    std::string file;
};

struct Model {
    static constexpr Syntax syntax{"model",
                                   2,
                                   3,
                                   without_module,
                                   "model (winch [HEADWIND] | off)",
                                   "the flight model flies the launch (headwind km/h), or stops"};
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
                             command::Snapshot, command::Model, command::Parameters>;

// The command the words spell, checked for everything the words alone can tell (gauge
// names are checked against the module when it runs). Throws ScriptError.
Command parse_command(const Words& words);

// Every command's syntax, in the order of `Command`.
std::span<const Syntax> command_syntaxes();

// Whether the command needs the module loaded before it runs.
bool needs_module(const Command& command);

// Runs the command, loading the module first if it needs it; `line` is its line as the
// trace shows it. Throws ScriptError, or a Failure that stops the run.
void run_command(CommandContext& bench, const Command& command, std::string_view line);

}  // namespace tarnwick::bench
