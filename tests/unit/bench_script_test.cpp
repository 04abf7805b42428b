#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "bench/app/commands.h"
#include "bench/core/script.h"
#include "bench/core/wall_clock.h"
#include "module/host_tokens.h"

namespace tarnwick::bench {
namespace {

using Words = std::vector<std::string>;

// The script language's commands as the tests list them once
// (tests/lib/tarnwick_tests/script_commands.txt), in the order of the bench's table.
Words listed_commands()
{
    std::ifstream file(TARNWICK_SCRIPT_COMMANDS);
    Words names;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line[0] != '#')
            names.push_back(line);
    }
    return names;
}

// ", expected zone, clock, ... or model", as the bench lists its commands.
std::string expected_commands()
{
    const Words names = listed_commands();
    std::string text = ", expected ";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

TEST(BenchCommandTable, HoldsExactlyTheListedCommandsInOrder)
{
    Words table;
    for (const Syntax& syntax : command_syntaxes())
        table.emplace_back(syntax.name);
    const Words listed = listed_commands();
    ASSERT_GE(listed.size(), 12u) << "cannot read " << TARNWICK_SCRIPT_COMMANDS;
    EXPECT_EQ(table, listed);
}

TEST(BenchSplitWords, SplitsOnSpacesAndTabsAndDropsComments)
{
    EXPECT_EQ(split_words("var 60 1"), (Words{"var", "60", "1"}));
    EXPECT_EQ(split_words("\t frame  2\t40  "), (Words{"frame", "2", "40"}));
    EXPECT_EQ(split_words("frame # comment 1 2"), (Words{"frame"}));
    EXPECT_EQ(split_words("frame 1#40"), (Words{"frame", "1"}));
    EXPECT_EQ(split_words("   # only a comment"), Words{});
    EXPECT_EQ(split_words(""), Words{});
    EXPECT_EQ(split_words(std::string_view("a\0b c", 5)), (Words{std::string("a\0b", 3), "c"}));
}

TEST(BenchParseInt, ReadsDecimalAndHexAndRejectsEverythingElse)
{
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {"0", 0},
        {"-0", 0},
        {"+17", 17},
        {"-40", -40},
        {"0x1400", 0x1400},
        {"0xffffffff", 0xFFFFFFFF},
        {"0X1a", 0x1A},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"0x7fffffffffffffff", std::numeric_limits<int64_t>::max()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999999", std::nullopt},
        {"0x8000000000000000", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"0x", std::nullopt},
        {"-0x10", std::nullopt},
        {"0x-1", std::nullopt},
        {"0x+1", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"12a", std::nullopt},
        {"--1", std::nullopt},
        {" 1", std::nullopt},
        {"0xg", std::nullopt},
    };
    for (const auto& [word, expected] : cases) {
        EXPECT_EQ(parse_int(word), expected) << "word '" << word << "'";
    }
}

TEST(BenchParseValue, ReadsWhatStrtodReadsAndNothingAfterIt)
{
    const std::pair<const char*, double> cases[] = {
        {"1", 1.0},
        {"-2.5", -2.5},
        {"+3", 3.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1E-3", 0.001},
        {"0.1", 0.1},
        {"0x1p4", 16.0},
        {"-0x1.8p1", -3.0},
        {"inf", std::numeric_limits<double>::infinity()},
        {"-inf", -std::numeric_limits<double>::infinity()},
        {"Infinity", std::numeric_limits<double>::infinity()},
        {"1e400", std::numeric_limits<double>::infinity()},
        {"-1e400", -std::numeric_limits<double>::infinity()},
        {"1e-400", 0.0},
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
    };
    for (const auto& [word, expected] : cases) {
        const auto value = parse_value(word);
        ASSERT_TRUE(value) << "word '" << word << "'";
        EXPECT_EQ(*value, expected) << "word '" << word << "'";
    }
    EXPECT_TRUE(std::signbit(*parse_value("-0")));
    EXPECT_TRUE(std::isnan(*parse_value("nan")));
    EXPECT_TRUE(std::isnan(*parse_value("-nan")));
    EXPECT_TRUE(std::isnan(*parse_value("NAN(123)")));

    for (const char* word : {"", "-", "+", "1x", "1.0.0", "--1", "+-1", "0x", "0x-1", "1e", "e3",
                             "nanx", "inf1", " 1", "1,5", "0xp1"}) {
        EXPECT_FALSE(parse_value(word)) << "word '" << word << "'";
    }
}

TEST(BenchParseInstant, TakesOnlyTheExactFormAndRealDates)
{
    EXPECT_EQ(parse_instant("2002-06-01T12:00:00.000Z"), WallClock::default_ms);
    EXPECT_EQ(parse_instant("1970-01-01T00:00:00.000Z"), 0);
    EXPECT_EQ(parse_instant("1969-12-31T23:59:59.999Z"), -1);
    EXPECT_EQ(parse_instant("2000-02-29T00:00:00.001Z"), 951782400001);
    EXPECT_EQ(parse_instant("2038-01-19T03:14:08.000Z"), int64_t{2147483648} * 1000);
    for (const char* text :
         {"2002-06-01T12:00:00Z", "2002-06-01T12:00:00.000", "2002-06-01 12:00:00.000Z",
          "2002-6-01T12:00:00.000Z", "2002-06-01T12:00:00.0000Z", "2001-02-29T00:00:00.000Z",
          "1900-02-29T00:00:00.000Z", "2002-13-01T00:00:00.000Z", "2002-00-01T00:00:00.000Z",
          "2002-06-31T00:00:00.000Z", "2002-06-01T24:00:00.000Z", "2002-06-01T23:60:00.000Z",
          "2002-06-01T23:59:60.000Z", "2002-06-01T12:00:00.000z", "+002-06-01T12:00:00.000Z",
          "2002-06-01T12:00:00.-00Z", ""}) {
        EXPECT_FALSE(parse_instant(text)) << text;
    }
}

TEST(BenchWallClock, ReadsWholeSecondsAndNanosecondsAlsoBefore1970)
{
    WallClock clock;
    clock.set(-1);
    EXPECT_EQ(clock.reading().seconds, -1);
    EXPECT_EQ(clock.reading().nanoseconds, 999000000);
    clock.set(1500);
    EXPECT_EQ(clock.reading().seconds, 1);
    EXPECT_EQ(clock.reading().nanoseconds, 500000000);

    clock.set(WallClock::limit_ms - 10);
    EXPECT_TRUE(clock.can_move(1, 10));
    EXPECT_FALSE(clock.can_move(1, 11));
    EXPECT_TRUE(clock.can_move(5, 2));
    EXPECT_FALSE(clock.can_move(6, 2));
    EXPECT_TRUE(clock.can_move(std::numeric_limits<int64_t>::max(), 0));
    EXPECT_TRUE(clock.can_move(1, -WallClock::limit_ms));
    EXPECT_FALSE(clock.can_move(3, std::numeric_limits<int64_t>::min()));
}

std::string error_of(const Words& words)
{
    try {
        parse_command(words);
    } catch (const ScriptError& error) {
        return error.what();
    }
    return "";
}

TEST(BenchParseCommand, BuildsTheCommandsWithTheirDefaults)
{
    const auto frame = std::get<command::Frame>(parse_command({"frame"}));
    EXPECT_EQ(frame.count, 1);
    EXPECT_EQ(frame.ms, 0);
    const auto frames = std::get<command::Frame>(parse_command({"frame", "3", "-40"}));
    EXPECT_EQ(frames.count, 3);
    EXPECT_EQ(frames.ms, -40);

    const auto click = std::get<command::Click>(parse_command({"click", "switch", "10", "-1"}));
    EXPECT_EQ(click.flags, 0x20000000u);
    EXPECT_EQ(click.y, -1);
    EXPECT_EQ(
        std::get<command::Click>(parse_command({"click", "setup", "1", "2", "leftrepeat"})).flags,
        0x00200000u);

    const auto call =
        std::get<command::Call>(parse_command({"call", "lamp", "generate", "0xffffffff"}));
    EXPECT_EQ(call.routine, Routine::generate);
    EXPECT_EQ(call.value, -1);
    EXPECT_EQ(std::get<command::Call>(parse_command({"call", "lamp", "install"})).value, 0);

    EXPECT_FALSE(std::get<command::Callback>(parse_command({"callback", "switch", "3"})).extra);
    EXPECT_EQ(std::get<command::Callback>(parse_command({"callback", "switch", "3", "-1"})).extra,
              0xFFFFFFFFu);

    using Sound = command::Soundlib;
    const auto play = std::get<Sound>(parse_command({"soundlib", "0x1400", "play", "0"}));
    EXPECT_EQ(play.action, Sound::Action::play);
    EXPECT_EQ(play.resource_id, 0x1400u);
    EXPECT_FALSE(play.count);
    EXPECT_EQ(std::get<Sound>(parse_command({"soundlib", "5120", "play", "0", "2"})).count, 2u);
    const auto load = std::get<Sound>(parse_command({"soundlib", "5120", "load", "-3"}));
    EXPECT_EQ(load.action, Sound::Action::load);
    EXPECT_EQ(load.result, -3);

    EXPECT_EQ(
        std::get<command::Install>(parse_command({"install", "switch", "lamp", "switch"})).gauges,
        (Words{"switch", "lamp", "switch"}));
    EXPECT_EQ(std::get<command::Var>(parse_command({"var", "0xffffffff", "-inf"})).token,
              0xFFFFFFFFu);
    // The host's names of the module's tokens stand for their numbers.
    for (const HostToken& token : host_tokens) {
        EXPECT_EQ(std::get<command::Var>(parse_command({"var", token.name, "1"})).token, token.id)
            << token.name;
    }
    EXPECT_EQ(std::get<command::Clock>(parse_command({"clock", "1970-01-01T00:00:01.000Z"})).ms,
              1000);

    const auto parameters = std::get<command::Parameters>(
        parse_command({"parameters", "display", "units=metric", "big"}));
    EXPECT_EQ(parameters.gauge, "display");
    EXPECT_EQ(parameters.text, "units=metric big");
    EXPECT_EQ(std::get<command::Parameters>(parse_command({"parameters", "lamp"})).text, "");
}

TEST(BenchParseCommand, RejectsMalformedCommandsWithWhatWouldBeRight)
{
    const std::string commands = expected_commands();
    const std::string events =
        ", expected left, right, middle, leftdouble, leftdrag, leftrelease, leftrepeat, wheelup "
        "or wheeldown";
    const std::string routines =
        ", expected query, install, initialize, update, generate, draw or kill";
    const std::string tokens =
        ", expected TICK18, GROUND_ALTITUDE, AIRCRAFT_ON_GROUND, AIRSPEED, VERTICAL_SPEED, "
        "PLANE_ALTITUDE, ENGINE1_THROTTLE_LEVER_POS, ENGINE1_MIXTURE_LEVER_POS, ENGINE1_N1_RPM, "
        "DISPLAY_UNITS, AMBIENT_WIND_VEL or ELEVATOR_DEFLECTION (or a token's number)";
    const std::pair<Words, std::string> cases[] = {
        {{"jump"}, "unknown command 'jump'" + commands},
        {{"frme"}, "unknown command 'frme' (did you mean 'frame'?)" + commands},
        {{"Frame"}, "unknown command 'Frame' (did you mean 'frame'?)" + commands},
        {{"fr\xffme"}, "unknown command 'fr\\xffme' (did you mean 'frame'?)" + commands},
        {{"clcik", "switch", "1", "1"},
         "unknown command 'clcik' (did you mean 'click'?)" + commands},
        {{"callbak", "lamp", "2"},
         "unknown command 'callbak' (did you mean 'callback'?)" + commands},
        {{"frame", "1", "2", "3"}, "wrong number of words for 'frame', expected frame [N [MS]]"},
        {{"frame", "-1"}, "number out of range '-1', expected 0 to 9223372036854775807"},
        {{"frame", "1.5"}, "bad number '1.5'"},
        {{"load", "now"}, "wrong number of words for 'load', expected load"},
        {{"wait"}, "wrong number of words for 'wait', expected wait MS"},
        {{"wait", "99999999999999999999"}, "bad number '99999999999999999999'"},
        {{"wait", "9223372036854775807"},
         "number out of range '9223372036854775807', expected -1152921504606846976 to "
         "1152921504606846976"},
        {{"var", "60"}, "wrong number of words for 'var', expected var TOKEN VALUE"},
        {{"var", "-1", "1"}, "number out of range '-1', expected 0 to 4294967295"},
        {{"var", "4294967296", "1"}, "number out of range '4294967296', expected 0 to 4294967295"},
        {{"var", "60", "one"}, "bad number 'one'"},
        {{"var", "AIRSPEEED", "1"},
         "unknown host variable 'AIRSPEEED' (did you mean 'AIRSPEED'?)" + tokens},
        {{"var", "airspeed", "1"},
         "unknown host variable 'airspeed' (did you mean 'AIRSPEED'?)" + tokens},
        {{"var", "6l", "1"}, "bad number '6l'"},
        {{"install"}, "wrong number of words for 'install', expected install GAUGE..."},
        {{"parameters"},
         "wrong number of words for 'parameters', expected parameters GAUGE [TEXT...]"},
        {{"remove", "switch", "lamp"}, "wrong number of words for 'remove', expected remove GAUGE"},
        {{"click", "switch", "10"},
         "wrong number of words for 'click', expected click GAUGE X Y [EVENT]"},
        {{"click", "switch", "10", "10", "doubleleft"},
         "unknown mouse event 'doubleleft'" + events},
        {{"click", "switch", "10", "10", "lefdtrag"},
         "unknown mouse event 'lefdtrag' (did you mean 'leftdrag'?)" + events},
        {{"click", "switch", "2147483648", "0"}, ""},
        {{"click", "switch", "-2147483649", "0"},
         "number out of range '-2147483649', expected -2147483648 to 4294967295"},
        {{"call", "switch", "plot"}, "unknown routine 'plot'" + routines},
        {{"call", "switch", "updte"},
         "unknown routine 'updte' (did you mean 'update'?)" + routines},
        {{"call", "switch", "draw", "1"}, ""},
        {{"call", "switch", "draw", "one"}, "bad number 'one'"},
        {{"callback", "switch"},
         "wrong number of words for 'callback', expected callback GAUGE SERVICE [INT]"},
        {{"soundlib", "0x1400", "stop", "1"},
         "unknown soundlib action 'stop', expected load or play"},
        {{"soundlib", "0x1400", "lod", "1"},
         "unknown soundlib action 'lod' (did you mean 'load'?), expected load or play"},
        {{"soundlib", "0x1400", "load", "1", "2"},
         "wrong number of words for 'soundlib', expected soundlib RES load R"},
        {{"soundlib", "0x1400"},
         "wrong number of words for 'soundlib', expected soundlib RES (load R | play R [COUNT])"},
        {{"soundlib", "0x1400", "play", "1", "-2"},
         "number out of range '-2', expected 0 to 9223372036854775807"},
        {{"model", "wnich"},
         "unknown model 'wnich' (did you mean 'winch'?), expected winch or off"},
        {{"model", "off", "10"}, "wrong number of words for 'model', expected model off"},
        {{"clock", "2002-06-01T12:00:00Z"},
         "bad clock '2002-06-01T12:00:00Z', expected YYYY-MM-DDTHH:MM:SS.mmmZ"},
        {{"zone"}, "wrong number of words for 'zone', expected zone NAME"},
    };
    for (const auto& [words, message] : cases) {
        EXPECT_EQ(error_of(words), message) << words[0];
    }
}

TEST(BenchNearestName, TakesOnlyASlipOfTheKeyboard)
{
    constexpr std::array<std::string_view, 5> names{"frame", "lamp", "load", "callback", "call"};
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"frmae", "frame"},     // two letters swapped
        {"fame", "frame"},      // one left out
        {"framme", "frame"},    // one added
        {"LAMP", "lamp"},       // case aside
        {"lamb", "lamp"},       // one changed, in a short name
        {"lmb", std::nullopt},  // two edits are too many for a short name
        {"callbck", "callback"},
        {"cal", "call"},  // the nearest, though "callback" is in reach of neither
        {"calback", "callback"},
        {"xyz", std::nullopt},
        {"", std::nullopt},
        {std::string_view("fr\0me", 5), "frame"},
    };
    for (const auto& [word, expected] : cases) {
        EXPECT_EQ(nearest_name(word, names), expected) << word;
    }
}

TEST(BenchLineReader, CountsLinesAndStopsAtOverlongOnes)
{
    std::istringstream in(std::string("a\r\n\nb\0c\nlast", 12));
    LineReader reader(in);
    EXPECT_EQ(reader.next(), "a");
    EXPECT_EQ(reader.next(), "");
    EXPECT_EQ(reader.next(), std::string("b\0c", 3));
    EXPECT_EQ(reader.next(), "last");
    EXPECT_EQ(reader.line_number(), 4u);
    EXPECT_FALSE(reader.next());

    std::istringstream long_line("frame\n" + std::string(LineReader::max_line_bytes + 1, 'x') +
                                 "\nframe\n");
    LineReader long_reader(long_line);
    EXPECT_EQ(long_reader.next(), "frame");
    EXPECT_THROW(long_reader.next(), ScriptError);
    EXPECT_EQ(long_reader.line_number(), 2u);
}

}  // namespace
}  // namespace tarnwick::bench
