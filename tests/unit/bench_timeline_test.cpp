#include "bench/timeline.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarnwick::bench {
namespace {

// Three frames of a launch start: the lamp green, a click's start burst between frames,
// then the lever up and the lamp blinking off.
Timeline start_of_launch(bool with_display)
{
    Timeline timeline;
    timeline.begin_frame(10'000, 120.0, 120.0 * 256.0, 0.0, 50.0);
    timeline.icon("switch", 0.0);
    timeline.icon("lamp", 3.0);
    timeline.icon("lamp", 0.0);  // a second lamp on the panel does not count
    if (with_display) {
        timeline.text("display", 3, 7.0);
        timeline.text("display", 4, 0.0);
    }
    timeline.end_frame();

    timeline.event(65694, 0);  // the click
    timeline.event(65596, 0);

    timeline.begin_frame(10'050, 120.0, 120.0 * 256.0, 10.0, 50.0);
    timeline.icon("switch", 1.0);
    timeline.event(65907, 0);
    timeline.icon("lamp", 0.0);
    if (with_display) {
        timeline.text("display", 4, 0.0);
    }
    timeline.end_frame();

    timeline.begin_frame(11'125, 152.5, 120.0 * 256.0, 54.0, 50.0);
    timeline.icon("switch", 1.0);
    timeline.event(65694, -360);
    timeline.icon("lamp", 1.0);
    if (with_display) {
        timeline.text("display", 4, 1.0);
    }
    timeline.end_frame();
    return timeline;
}

TEST(Timeline, CsvHasOneRowPerFrameWithClickEventsOnTheNextFrame)
{
    std::ostringstream csv;
    start_of_launch(true).write_csv(csv);
    EXPECT_EQ(csv.str(),
              "time_s,height_m,speed_kmh,ref_speed_kmh,lamp,lever,seconds,events\n"
              "0.000,0.000,0.000,92.600,3,0,0,\n"
              "0.050,0.000,18.520,92.600,0,1,0,65694:0 65596:0 65907:0\n"
              "1.125,32.500,100.008,92.600,1,1,1,65694:-360\n");
}

TEST(Timeline, ValuesThePanelDidNotShowStayEmpty)
{
    Timeline timeline;
    timeline.event(65778, 0);  // before any frame: kept for the first one
    timeline.begin_frame(0, 0.0, 0.0, 0.0, 0.0);
    timeline.icon("setup", 450.0);
    timeline.text("setup", 1, 450.0);
    timeline.end_frame();
    timeline.icon("lamp", 3.0);  // outside a frame: no row to put it on
    std::ostringstream csv;
    timeline.write_csv(csv);
    EXPECT_EQ(csv.str(),
              "time_s,height_m,speed_kmh,ref_speed_kmh,lamp,lever,seconds,events\n"
              "0.000,0.000,0.000,0.000,,,,65778:0\n");
}

TEST(Timeline, PictureScriptCarriesTheSeriesAndSaysWhatIsMissing)
{
    const std::string full = start_of_launch(true).gnuplot_script("out/t'x.png");
    EXPECT_NE(full.find("set output 'out/t''x.png'"), std::string::npos);
    // Lamp colours: green, off, yellow.
    EXPECT_NE(full.find("$lamp << EOD\n0.000 1101312\n0.050 10456675\n1.125 16777059\nEOD\n"), std::string::npos);
    EXPECT_NE(full.find("0.050 3 \"start\"\n"), std::string::npos);
    EXPECT_EQ(full.find("not on the panel"), std::string::npos);

    const std::string no_display = start_of_launch(false).gnuplot_script("t.png");
    EXPECT_NE(no_display.find("display not on the panel"), std::string::npos);
    EXPECT_EQ(no_display.find("$seconds using"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::bench
