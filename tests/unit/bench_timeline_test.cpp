#include "bench/model/timeline.h"
#include "module/key_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace tarnwick::bench {
namespace {

// The lamp icon's value that shows `picture`.
constexpr double shown(lamp_picture picture)
{
    return static_cast<double>(picture);
}

// A timeline whose rows are kept here.
struct Recorded {
    std::vector<TimelineRow> rows;
    Timeline timeline{[this](const TimelineRow& row) {
        rows.push_back(row);
    }};
};

std::string csv_of(const std::vector<TimelineRow>& rows)
{
    std::string csv = timeline_csv_header();
    for (const TimelineRow& row : rows) {
        append_csv_row(csv, row);
    }
    return csv;
}

std::string plot_of(const std::vector<TimelineRow>& rows)
{
    TimelinePlot plot;
    std::string script = TimelinePlot::opening();
    for (const TimelineRow& row : rows) {
        plot.append_row(row);
    }
    return script + plot.closing();
}

// Three frames of a launch start: the lamp green, a click's start burst between frames,
// then the lever up and the lamp blinking off.
std::vector<TimelineRow> start_of_launch(bool with_display)
{
    Recorded recorded;
    Timeline& timeline = recorded.timeline;
    timeline.begin_frame(10'000, 120.0, 120.0 * 256.0, 0.0, 50.0);
    timeline.icon("switch", icon_value::lever_down);
    timeline.icon("lamp", shown(lamp_picture::green));
    timeline.icon("lamp", shown(lamp_picture::off));  // a second lamp on the panel does not count
    if (with_display) {
        timeline.text("display", 3, 7.0);
        timeline.text("display", 4, 0.0);
    }
    timeline.end_frame();

    timeline.event(KEY_ELEVATOR_SET, 0);  // the click
    timeline.event(KEY_THROTTLE_FULL, 0);

    timeline.begin_frame(10'050, 120.0, 120.0 * 256.0, 10.0, 50.0);
    timeline.icon("switch", icon_value::lever_up);
    timeline.event(KEY_PANEL_2, 0);
    timeline.icon("lamp", shown(lamp_picture::off));
    if (with_display) {
        timeline.text("display", 4, 0.0);
    }
    timeline.end_frame();

    timeline.begin_frame(11'125, 152.5, 120.0 * 256.0, 54.0, 50.0);
    timeline.icon("switch", icon_value::lever_up);
    timeline.event(KEY_ELEVATOR_SET, -360);
    timeline.icon("lamp", shown(lamp_picture::yellow));
    if (with_display) {
        timeline.text("display", 4, 1.0);
    }
    timeline.end_frame();
    return recorded.rows;
}

TEST(Timeline, CsvHasOneRowPerFrameWithClickEventsOnTheNextFrame)
{
    EXPECT_EQ(csv_of(start_of_launch(true)),
              "time_s,height_m,speed_kmh,wind_kmh,lamp,lever,seconds,events\n"
              "0.000,0,0,92.600000000000009,3,0,0,\n"
              "0.050,0,18.52,92.600000000000009,0,1,0,65694:0 65596:0 65907:0\n"
              "1.125,32.5,100.00800000000001,92.600000000000009,1,1,1,65694:-360\n");
}

TEST(Timeline, ValuesThePanelDidNotShowStayEmpty)
{
    Recorded recorded;
    Timeline& timeline = recorded.timeline;
    timeline.event(KEY_MIXTURE_LEAN, 0);  // before any frame: kept for the first one
    timeline.begin_frame(0, 0.0, 0.0, 0.0, 0.0);
    timeline.icon("setup", 450.0);
    timeline.text("setup", 1, 450.0);
    timeline.end_frame();
    timeline.icon("lamp", shown(lamp_picture::green));  // outside a frame: no row to put it on
    EXPECT_EQ(csv_of(recorded.rows),
              "time_s,height_m,speed_kmh,wind_kmh,lamp,lever,seconds,events\n"
              "0.000,0,0,0,,,,65778:0\n");
}

TEST(Timeline, NumbersAreWrittenInFullWhateverTheirSize)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    Recorded recorded;
    Timeline& timeline = recorded.timeline;
    timeline.begin_frame(5'000, 1e300, 0.0, -1e200, 1.0 / 3.0);
    timeline.icon("lamp", 2.5);
    timeline.icon("switch", std::numeric_limits<double>::quiet_NaN());
    timeline.end_frame();
    timeline.begin_frame(4'960, -inf, 0.0, inf, 0.0);  // the clock moved back
    timeline.end_frame();
    EXPECT_EQ(
        csv_of(recorded.rows),
        "time_s,height_m,speed_kmh,wind_kmh,lamp,lever,seconds,events\n"
        "0.000,1.0000000000000001e+300,-1.8519999999999999e+200,0.61733333333333329,2.5,nan,,\n"
        "-0.040,-inf,inf,0,,,,\n");
    // In the plot's data what is not a finite number is a gap; the rest is the same.
    EXPECT_NE(plot_of(recorded.rows)
                  .find("$timeline << EOD\n"
                        "0.000 1.0000000000000001e+300 -1.8519999999999999e+200 "
                        "0.61733333333333329 16711680 NaN NaN NaN \"\"\n"
                        "-0.040 NaN NaN 0 NaN NaN NaN NaN \"\"\nEOD\n"),
              std::string::npos);
}

TEST(Timeline, PictureScriptCarriesTheSeriesAndSaysWhatIsMissing)
{
    const std::string full = plot_of(start_of_launch(true));
    // Lamp colours: green, off, yellow; the start burst named at its frame.
    EXPECT_NE(
        full.find("$timeline << EOD\n"
                  "0.000 0 0 92.600000000000009 1101312 0 0 NaN \"\"\n"
                  "0.050 0 18.52 92.600000000000009 10456675 1 0 3 \"start\"\n"
                  "1.125 32.5 100.00800000000001 92.600000000000009 16777059 1 1 1 \"\"\nEOD\n"),
        std::string::npos);
    EXPECT_EQ(full.find("set output"), std::string::npos) << "the picture goes to standard output";
    EXPECT_EQ(full.find("not on the panel"), std::string::npos);

    const std::string no_display = plot_of(start_of_launch(false));
    EXPECT_NE(no_display.find("display not on the panel"), std::string::npos);
    EXPECT_EQ(no_display.find("using 1:7"), std::string::npos);

    // Without frames every part is an empty plot that says so, not a plot of no data.
    const std::string empty = plot_of({});
    EXPECT_EQ(empty.find("plot $timeline"), std::string::npos);
    EXPECT_NE(empty.find("no frames in the script"), std::string::npos);
}

TEST(Timeline, ALongRunIsThinnedToWhatThePictureShowsKeepingItsPeaksAndEvents)
{
    // Half a million frames of a flat line with one spike and one click burst.
    TimelinePlot plot;
    std::size_t rows = 0;
    for (int64_t i = 0; i < 500'000; ++i) {
        TimelineRow row;
        row.time_ms = i * 50;
        row.height_m = i == 123'457 ? 999.5 : 1.0;
        row.speed_kmh = 2.0;
        row.ref_speed_kmh = 3.0;
        if (i == 400'001) {
            row.events = {{65596, 0}, {65694, 0}};
        }
        plot.append_row(row);
        ++rows;
    }
    const std::string script = TimelinePlot::opening() + plot.closing();
    const std::size_t data_start = script.find("<< EOD\n") + 7;
    const std::size_t data_rows = static_cast<std::size_t>(
        std::count(script.begin() + static_cast<std::ptrdiff_t>(data_start),
                   script.begin() + static_cast<std::ptrdiff_t>(script.find("\nEOD\n")), '\n') +
        1);
    EXPECT_LT(data_rows, 10'000u) << "of " << rows;
    EXPECT_NE(script.find("\n6172.850 999.5 2 3 "), std::string::npos) << "the spike";
    EXPECT_NE(script.find("\n20000.050 1 2 3 NaN NaN NaN 2 \"start\"\n"), std::string::npos)
        << "the burst";
    EXPECT_NE(script.find("\n0.000 1 2 3 "), std::string::npos) << "the first row";
    EXPECT_NE(script.find("\n24999.950 1 2 3 "), std::string::npos) << "the last row";
}

}  // namespace
}  // namespace tarnwick::bench
