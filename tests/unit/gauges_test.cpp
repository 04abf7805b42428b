// The selector's texts and steps, and the telemetry lines.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "gauges/display_lines.h"
#include "gauges/geometry.h"
#include "module/host_tokens.h"
#include "tests/unit/fake_host.h"

namespace {

using Lines = std::vector<std::string>;

void step(FakeHost& host, int clicks)
{
    for (int i = 0; i < (clicks < 0 ? -clicks : clicks); ++i)
        EXPECT_EQ(host.click("setup", clicks < 0 ? 3 : 2, 0x20200000), 0x20200000u);
}

TEST(Selector, ShowsTheHeightInMetresOrFeet)
{
    const double nan = std::nan("");
    const struct {
        int clicks;
        double units;
        const char* text;
    } cases[] = {
        {0, 2.0, "0450"},  {0, 0.0, "1500"},   {0, 2.9, "0450"},   {0, -2.0, "1500"},
        {0, nan, "1500"},  {0, 1e300, "1500"}, {-15, 2.0, "0300"}, {-15, 1.0, "1000"},
        {15, 2.0, "0600"}, {15, 1.0, "2000"},  {-14, 1.0, "1033"}, {-13, 1.0, "1067"},
        {16, 2.0, "0600"}, {-40, 2.0, "0300"}, {40, 1.0, "2000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.clicks) + " clicks, units " + std::to_string(c.units));
        FakeHost host;
        step(host, c.clicks);
        host.set(DISPLAY_UNITS, c.units);
        EXPECT_EQ(host.setup_text(), c.text);
    }
}

TEST(Selector, EveryReachableHeightShowsFourCharacters)
{
    FakeHost host;
    step(host, -15);
    for (int i = 0; i <= 30; ++i) {
        for (double units : {1.0, 2.0}) {
            host.set(DISPLAY_UNITS, units);
            const std::string text = host.setup_text();
            EXPECT_EQ(text.size(), 4u) << text;
            const double metres = 300.0 + 10.0 * i;
            const double expected = units == 2.0 ? metres : std::nearbyint(metres * 10.0 / 3.0);
            EXPECT_EQ(std::stod(text), expected);
        }
        step(host, 1);
    }
}

TEST(Selector, ReturnsTheSourceVariableAndFollowsUnitChanges)
{
    FakeHost host;
    auto* text = reinterpret_cast<ELEMENT_STRING*>(host.background("setup").next_element[0]);
    text->source_var[0].var_value = 42.5;
    host.set(DISPLAY_UNITS, 2.0);
    EXPECT_EQ(text->update_cb(text), 42.5);
    EXPECT_STREQ(text->string, "0450");
    host.set(DISPLAY_UNITS, 0.0);
    text->update_cb(text);
    EXPECT_STREQ(text->string, "1500");
    const std::string read_units = "read " + std::to_string(DISPLAY_UNITS);
    EXPECT_EQ(host.take(), (Lines{read_units, read_units}));
}

TEST(Selector, ReleaseHeightActsFromTheNextFrame)
{
    FakeHost host;
    host.callback("switch", PANEL_SERVICE_POST_INSTALL, 1);
    host.set(AIRCRAFT_ON_GROUND, 1.0);
    host.set(ENGINE1_THROTTLE_LEVER_POS, 1.0);
    host.set(AIRSPEED, 100.0);
    host.frame();
    host.click("switch", 2);
    host.set(PLANE_ALTITUDE, 445.0);
    host.frame();
    EXPECT_EQ(host.lamp(), lamp_value(lamp_picture::yellow));
    step(host, -1);  // 440 m
    host.frame();
    EXPECT_EQ(host.lamp(), lamp_value(lamp_picture::red));
}

// Each line shows the host variable its row of gauges/display_lines.h names (the seconds
// line: the launch's own count), in its unit and with its decimals, and the first line's
// sampling reads them in the table's order.
TEST(Display, EachLineShowsItsHostVariable)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct Case {
        double values[DISPLAY_LINES];  // what the host holds for each line's variable
        const char* shown[DISPLAY_LINES];
    } cases[] = {
        {{123.56, 0.0, -7.4, 0.0, 0.5, 60.0, -12.34, 256.0},
         {"     124", "       0", "      -7", "       0", "   0.500", "   111.1", "   -12.3",
          "     1.0"}},
        // values that do not fit and odd values
        {{1234567890.0, -inf, std::nan(""), 0.0, 99999.9996, 1e7, -99999999.0, -0.0},
         {"#########", "    -inf", "     nan", "       0", "#########", "#########", "-########",
          "    -0.0"}},
    };
    static_assert(std::size(display_lines) == DISPLAY_LINES, "a value for every line");
    for (const Case& c : cases) {
        FakeHost host;
        Lines reads;
        for (int line = 0; line < DISPLAY_LINES; ++line) {
            if (display_lines[line].token != 0) {
                host.set(display_lines[line].token, c.values[line]);
                reads.push_back("read " + std::to_string(display_lines[line].token));
            }
        }
        EXPECT_EQ(host.display_texts(), Lines(std::begin(c.shown), std::end(c.shown)));
        EXPECT_EQ(host.take(), reads);
    }
}

TEST(Display, LinesTwoToEightShowTheLastSamplingOfLineOne)
{
    FakeHost host;
    auto line = [&](int n) {
        auto* element =
            reinterpret_cast<ELEMENT_STRING*>(host.background("display").next_element[n - 1]);
        const double value = element->update_cb(element);
        return std::make_pair(std::string(element->string), value);
    };
    // before line 1 ever ran: zeros in each format
    EXPECT_EQ(line(5), std::make_pair(std::string("   0.000"), 0.0));
    EXPECT_EQ(line(8), std::make_pair(std::string("     0.0"), 0.0));
    host.set(PLANE_ALTITUDE, 345.678);
    EXPECT_EQ(line(7).first, "     0.0");
    EXPECT_EQ(line(1).first, "       0");
    EXPECT_EQ(line(7), std::make_pair(std::string("   345.7"), 345.678));
    host.set(PLANE_ALTITUDE, 1.0);
    EXPECT_EQ(line(7).first, "   345.7") << "frozen until line 1 samples again";
}

}  // namespace
