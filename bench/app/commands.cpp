#include "bench/app/commands.h"

#include <array>
#include <iostream>
#include <type_traits>
#include <utility>

#include "bench/core/host.h"
#include "bench/core/loader.h"
#include "bench/core/script.h"
#include "bench/core/sound_library.h"
#include "bench/core/trace.h"
#include "bench/core/wall_clock.h"
#include "bench/media/media_recorder.h"
#include "bench/model/flight_link.h"
#include "bench/os/time_zone.h"
#include "module/host_interface.h"
#include "module/host_tokens.h"

namespace tarnwick::bench {

CommandContext::CommandContext(Trace& trace_, WallClock& clock_, SoundLibrary& sounds_, Host& host_,
                               ModelLink& model_, MediaRecorder& media_, std::string module_path)
    : trace(trace_),
      clock(clock_),
      sounds(sounds_),
      host(host_),
      model(model_),
      media(media_),
      module_path_(std::move(module_path))
{
    warn = [](const std::string& text) {
        report(std::cerr, "warning: " + text);
    };
}

CommandContext::~CommandContext() = default;

void CommandContext::load_module()
{
    if (!module_) {
        module_ = std::make_unique<LoadedModule>(module_path_, Host::services());
        host.set_resource_handle(module_->resource_handle());
    }
}

void CommandContext::unload_module()
{
    if (module_) {
        module_->unload();
        module_.reset();
    }
}

GAUGEHDR* CommandContext::gauge(const std::string& name) const
{
    GAUGEHDR* header = module_->find_gauge(name);
    if (header == nullptr) {
        // The module's names as messages show them: any bytes may be in them.
        std::vector<std::string> shown;
        for (const std::string_view module_name : module_->gauge_names()) {
            shown.push_back(escape_text(module_name));
        }
        const std::vector<std::string_view> names(shown.begin(), shown.end());
        throw ScriptError(unknown_name("gauge", name, names));
    }
    return header;
}

GAUGEHDR* CommandContext::gauge_on_panel(const std::string& name) const
{
    GAUGEHDR* header = gauge(name);
    if (!host.on_panel(header)) {
        throw ScriptError("gauge " + quoted(name) + " is not on the panel");
    }
    return header;
}

namespace command {

namespace {

void check_clock_move(const WallClock& clock, int64_t steps, int64_t ms)
{
    if (!clock.can_move(steps, ms)) {
        throw ScriptError("the clock would leave its range");
    }
}

// The value a word names in `table`; any other word is a script error that lists the
// words there are.
template <typename Value, std::size_t N>
Value named_word(const std::array<std::pair<std::string_view, Value>, N>& table,
                 std::string_view word, std::string_view what)
{
    std::array<std::string_view, N> names;
    for (std::size_t i = 0; i < N; ++i) {
        if (word == table[i].first) {
            return table[i].second;
        }
        names[i] = table[i].first;
    }
    throw ScriptError(unknown_name(what, word, names));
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
    return named_word(routines, word, "routine");
}

uint32_t mouse_event_word(std::string_view word)
{
    static constexpr std::array<std::pair<std::string_view, uint32_t>, 9> events{{
        {"left", MOUSE_LEFTSINGLE},
        {"right", MOUSE_RIGHTSINGLE},
        {"middle", MOUSE_MIDDLESINGLE},
        {"leftdouble", MOUSE_LEFTDOUBLE},
        {"leftdrag", MOUSE_LEFTDRAG},
        {"leftrelease", MOUSE_LEFTRELEASE},
        {"leftrepeat", MOUSE_DOWN_REPEAT},
        {"wheelup", MOUSE_WHEEL_UP},
        {"wheeldown", MOUSE_WHEEL_DOWN},
    }};
    return named_word(events, word, "mouse event");
}

constexpr int64_t int64_max = std::numeric_limits<int64_t>::max();

// A host variable by its number, or by the host's name for the tokens the module reads.
// A word that begins as a number does is read as one, so that a slip in a number is told
// "bad number" rather than that no variable has that name.
uint32_t token_word(std::string_view word)
{
    const char first = word.empty() ? '\0' : word.front();
    if ((first >= '0' && first <= '9') || first == '-' || first == '+') {
        return uint32_word(word);
    }
    std::array<std::string_view, std::size(host_tokens)> names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (word == host_tokens[i].name) {
            return host_tokens[i].id;
        }
        names[i] = host_tokens[i].name;
    }
    throw ScriptError(unknown_name("host variable", word, names) + " (or a token's number)");
}

}  // namespace

Zone Zone::parse(const Words& words)
{
    return Zone{words[1]};
}

void Zone::run(CommandContext& bench, std::string_view line) const
{
    if (!time_zone_exists(name)) {
        throw ScriptError("unknown time zone " + quoted(name));
    }
    bench.trace.command(line);
    set_time_zone(name);
}

Clock Clock::parse(const Words& words)
{
    const auto ms = parse_instant(words[1]);
    if (!ms) {
        throw ScriptError("bad clock " + quoted(words[1]) + ", expected YYYY-MM-DDTHH:MM:SS.mmmZ");
    }
    return Clock{*ms};
}

void Clock::run(CommandContext& bench, std::string_view line) const
{
    bench.trace.command(line);
    bench.clock.set(ms);
}

Wait Wait::parse(const Words& words)
{
    return Wait{ms_word(words[1])};
}

void Wait::run(CommandContext& bench, std::string_view line) const
{
    check_clock_move(bench.clock, 1, ms);
    bench.trace.command(line);
    bench.host.move_clock(ms);
}

Load Load::parse(const Words&)
{
    return Load{};
}

void Load::run(CommandContext& bench, std::string_view line) const
{
    if (bench.module_loaded()) {
        throw ScriptError("the module is already loaded");
    }
    bench.trace.command(line);
    bench.load_module();
}

Var Var::parse(const Words& words)
{
    const uint32_t token = token_word(words[1]);
    return Var{token, value_word(words[2])};
}

void Var::run(CommandContext& bench, std::string_view line) const
{
    bench.trace.command(line);
    bench.host.set_var(token, value);
    bench.model.pin(token);
}

Soundlib Soundlib::parse(const Words& words)
{
    const uint32_t resource_id = uint32_word(words[1]);
    const int32_t result = int32_word(words[3]);
    if (words[2] == "load") {
        expect_words(words, 4, 4, "soundlib RES load R");
        return Soundlib{resource_id, Action::load, result, std::nullopt};
    }
    if (words[2] == "play") {
        std::optional<uint64_t> count;
        if (words.size() == 5) {
            count = static_cast<uint64_t>(int_word(words[4], 0, int64_max));
        }
        return Soundlib{resource_id, Action::play, result, count};
    }
    constexpr std::array<std::string_view, 2> actions{"load", "play"};
    throw ScriptError(unknown_name("soundlib action", words[2], actions));
}

void Soundlib::run(CommandContext& bench, std::string_view line) const
{
    bench.trace.command(line);
    if (action == Action::load) {
        bench.sounds.script_load(resource_id, result);
    } else {
        bench.sounds.script_play(resource_id, result, count);
    }
}

Install Install::parse(const Words& words)
{
    return Install{Words(words.begin() + 1, words.end())};
}

void Install::run(CommandContext& bench, std::string_view line) const
{
    std::vector<GAUGEHDR*> headers;
    for (const auto& gauge : gauges) {
        headers.push_back(bench.gauge(gauge));
    }
    bench.trace.command(line);
    for (GAUGEHDR* header : headers) {
        bench.host.install(header);
    }
}

Parameters Parameters::parse(const Words& words)
{
    return Parameters{words[1], join_words(Words(words.begin() + 2, words.end()))};
}

void Parameters::run(CommandContext& bench, std::string_view line) const
{
    GAUGEHDR* header = bench.gauge(gauge);
    bench.trace.command(line);
    bench.host.set_parameters(header, text);
}

Remove Remove::parse(const Words& words)
{
    return Remove{words[1]};
}

void Remove::run(CommandContext& bench, std::string_view line) const
{
    GAUGEHDR* header = bench.gauge_on_panel(gauge);
    bench.trace.command(line);
    bench.host.remove(header);
}

Frame Frame::parse(const Words& words)
{
    const int64_t count = words.size() > 1 ? int_word(words[1], 0, int64_max) : 1;
    const int64_t ms = words.size() > 2 ? ms_word(words[2]) : 0;
    return Frame{count, ms};
}

void Frame::run(CommandContext& bench, std::string_view line) const
{
    check_clock_move(bench.clock, count, ms);
    bench.trace.command(line);
    for (int64_t i = 0; i < count && !bench.trace.failed(); ++i) {
        bench.host.move_clock(ms);
        bench.model.before_frame(ms);
        bench.host.frame();
    }
}

Click Click::parse(const Words& words)
{
    const int32_t x = int32_word(words[2]);
    const int32_t y = int32_word(words[3]);
    const uint32_t flags = words.size() > 4 ? mouse_event_word(words[4]) : MOUSE_LEFTSINGLE;
    return Click{words[1], x, y, flags};
}

void Click::run(CommandContext& bench, std::string_view line) const
{
    GAUGEHDR* header = bench.gauge_on_panel(gauge);
    bench.trace.command(line);
    if (!bench.host.click(header, x, y, flags)) {
        bench.warn("the click at (" + std::to_string(x) + ", " + std::to_string(y) +
                   ") hits no mouse area of the gauge " + quoted(gauge));
    }
}

Call Call::parse(const Words& words)
{
    // Every routine takes the INT in the script; only install and generate pass it on.
    const Routine routine = routine_word(words[2]);
    return Call{words[1], routine, words.size() == 4 ? int32_word(words[3]) : 0};
}

void Call::run(CommandContext& bench, std::string_view line) const
{
    GAUGEHDR* header = bench.gauge(gauge);
    bench.trace.command(line);
    bench.host.call(header, routine, value);
}

Callback Callback::parse(const Words& words)
{
    const int32_t service = int32_word(words[2]);
    std::optional<uint32_t> extra;
    if (words.size() == 4) {
        extra = bits32_word(words[3]);
    }
    return Callback{words[1], service, extra};
}

void Callback::run(CommandContext& bench, std::string_view line) const
{
    GAUGEHDR* header = bench.gauge(gauge);
    // Without a value, the post-install call hands over the resource handle, as at installation.
    const uintptr_t data =
        extra
            ? *extra
            : (service == PANEL_SERVICE_POST_INSTALL ? bench.host.resource_handle() : uintptr_t{0});
    bench.trace.command(line);
    bench.host.callback(header, service, data);
}

Snapshot Snapshot::parse(const Words& words)
{
    if (has_control_character(words[1])) {
        throw ScriptError("bad file name " + quoted(words[1]) + ": it holds a control character");
    }
    return Snapshot{words[1]};
}

void Snapshot::run(CommandContext& bench, std::string_view line) const
{
    std::string error;
    if (!bench.media.snapshot(file, error)) {
        // the script is sound; the disk or the folder failed, as for any other output
        throw Failure("cannot write the snapshot " + shown_name(bench.media.output_path(file)) +
                      ": " + error);
    }
    bench.trace.command(line);
}

Model Model::parse(const Words& words)
{
    if (words[1] == "off") {
        expect_words(words, 2, 2, "model off");
        return Model{false, 0.0};
    }
    if (words[1] != "winch") {
        constexpr std::array<std::string_view, 2> models{"winch", "off"};
        throw ScriptError(unknown_name("model", words[1], models));
    }
    double headwind = 0.0;
    if (words.size() == 3) {
        const auto value = parse_value(words[2]);
        // Beyond these the launch is no longer a winch launch worth flying.
        const SettingRange& range = setting::headwind;
        if (!value || !(*value >= range.min && *value <= range.max)) {
            throw ScriptError("bad headwind " + quoted(words[2]) + ", expected km/h from " +
                              std::to_string(static_cast<int>(range.min)) + " to " +
                              std::to_string(static_cast<int>(range.max)));
        }
        headwind = *value;
    }
    return Model{true, headwind};
}

void Model::run(CommandContext& bench, std::string_view line) const
{
    bench.trace.command(line);
    if (on) {
        WinchSite site;
        site.headwind_kmh = headwind_kmh;
        bench.model.start(site);
    } else {
        bench.model.stop();
    }
}

}  // namespace command

namespace {

// A row of the table of commands: a command's syntax and its two functions.
struct Entry {
    Syntax syntax;
    Command (*parse)(const Words& words);
    void (*run)(CommandContext& bench, const Command& command, std::string_view line);
};

template <class C>
constexpr Entry entry_of()
{
    return Entry{
        C::syntax,
        [](const Words& words) -> Command { return C::parse(words); },
        [](CommandContext& bench, const Command& command, std::string_view line) {
            std::get<C>(command).run(bench, line);
        },
    };
}

template <class... Cs>
constexpr std::array<Entry, sizeof...(Cs)> table_of(std::type_identity<std::variant<Cs...>>)
{
    return {entry_of<Cs>()...};
}

// In the order of `Command`: a command's index is its row.
constexpr auto command_table = table_of(std::type_identity<Command>{});

template <class... Cs>
constexpr std::array<Syntax, sizeof...(Cs)> syntaxes_of(std::type_identity<std::variant<Cs...>>)
{
    return {Cs::syntax...};
}

constexpr auto syntax_table = syntaxes_of(std::type_identity<Command>{});

template <std::size_t... I>
constexpr std::array<std::string_view, sizeof...(I)> names_of(std::index_sequence<I...>)
{
    return {syntax_table[I].name...};
}

constexpr auto command_names = names_of(std::make_index_sequence<syntax_table.size()>{});

}  // namespace

std::span<const Syntax> command_syntaxes()
{
    return syntax_table;
}

Command parse_command(const Words& words)
{
    const std::string_view name = words.at(0);
    for (const Entry& entry : command_table) {
        if (entry.syntax.name == name) {
            expect_words(words, entry.syntax.min_words, entry.syntax.max_words, entry.syntax.usage);
            return entry.parse(words);
        }
    }
    throw ScriptError(unknown_name("command", name, command_names));
}

bool needs_module(const Command& command)
{
    return command_table[command.index()].syntax.module == with_module;
}

void run_command(CommandContext& bench, const Command& command, std::string_view line)
{
    const Entry& entry = command_table[command.index()];
    if (entry.syntax.module == with_module) {
        bench.load_module();
    }
    entry.run(bench, command, line);
}

}  // namespace tarnwick::bench
