#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "bench/core/trace.h"

namespace tarnwick::bench {
namespace {

std::string printf_17g(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

TEST(BenchFormatDouble, MatchesPrintf17gOnFiniteAndInfiniteValues)
{
    const double values[] = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        0.1,
        1.0 / 3.0,
        2.5,
        100.0,
        1e16,
        1e17,
        123456789012345678.0,
        1e300,
        -1e300,
        1e-5,
        1e-4,
        0.0001234,
        1e-300,
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::min() / 3,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::epsilon(),
        450.0,
        1476.3779527559054,
        65694.0,
        9.8066500000000005,
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
    };
    for (const double value : values) {
        EXPECT_EQ(format_double(value), printf_17g(value))
            << "value bits " << std::hexfloat << value;
    }
}

TEST(BenchFormatDouble, SpellsTheSpecialValuesTheSameOnEveryBuild)
{
    EXPECT_EQ(format_double(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(format_double(-std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(format_double(std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0)), "nan");
    EXPECT_EQ(format_double(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(format_double(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(format_double(-0.0), "-0");
    EXPECT_EQ(format_double(0.1), "0.10000000000000001");
    EXPECT_EQ(format_double(1e300), "1.0000000000000001e+300");
    EXPECT_EQ(format_double(std::numeric_limits<double>::denorm_min()), "4.9406564584124654e-324");
    EXPECT_EQ(format_double(3.0), "3");
}

TEST(BenchEscapeText, EscapesQuotesBackslashesAndBytesOutsidePrintableAscii)
{
    EXPECT_EQ(escape_text("0450"), "0450");
    EXPECT_EQ(escape_text("  12.5"), "  12.5");
    EXPECT_EQ(escape_text("a\"b\\c"), "a\\\"b\\\\c");
    EXPECT_EQ(escape_text(std::string_view("\x00\x1f\x7f\x80\xff~ ", 7)),
              "\\x00\\x1f\\x7f\\x80\\xff~ ");
    EXPECT_EQ(escape_text("\xc3\xa9"), "\\xc3\\xa9");
    EXPECT_EQ(escape_text(""), "");
}

void write_every_kind(Trace& trace)
{
    trace.command("var 60 1");
    trace.read(4294967295u);
    trace.event(66279, -3);
    trace.event(0xFFFFFFFFu, 0);
    trace.sound_load(0x1400, 1);
    trace.sound_load(0, 0);
    trace.sound_load(0x12345, -2);
    trace.sound_volume(0x1600, -10000);
    trace.sound_play(0x1500, 0);
    trace.sound_free(0x1400);
    trace.icon("switch", 1.0);
    trace.text("display", 3, "   12.5\"", 12.5);
    trace.overflow("setup", 1);
    trace.mouse("switch", 2, 0x20000000u, 0xA);
    trace.service("install", "switch", 1, -7);
    trace.service("plot", "switch", 1, std::nullopt);
    trace.unexpected_service(12);
}

TEST(BenchTrace, WritesEveryKindOfLineAsTheTraceSpellsIt)
{
    std::ostringstream out;
    Trace trace(out);
    write_every_kind(trace);
    EXPECT_EQ(out.str(),
              "> var 60 1\n"
              "read 4294967295\n"
              "event 66279 -3\n"
              "event -1 0\n"
              "sound load 0x1400 -> 1\n"
              "sound load 0x0000 -> 0\n"
              "sound load 0x12345 -> -2\n"
              "sound volume 0x1600 -10000\n"
              "sound play 0x1500 -> 0\n"
              "sound free 0x1400\n"
              "icon switch 1\n"
              "text display 3 \"   12.5\\\"\" 12.5\n"
              "overflow setup 1\n"
              "mouse switch 2 0x20000000 -> 0x0000000A\n"
              "service install switch 1 -7\n"
              "service plot switch 1\n"
              "unexpected service 12\n");
}

// A trace without a reader spells no line; one to a file gathers them until a flush.
TEST(BenchTrace, SpellsNothingWithoutAReader)
{
    Trace unread(nullptr, "nothing");
    write_every_kind(unread);
    EXPECT_EQ(unread.pending_bytes(), 0u);
    EXPECT_TRUE(unread.close());

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Trace read(file, "a file");
    write_every_kind(read);
    EXPECT_GT(read.pending_bytes(), 0u);
    EXPECT_TRUE(read.close());
    EXPECT_EQ(read.pending_bytes(), 0u);
}

}  // namespace
}  // namespace tarnwick::bench
