// The launch over time: one row per host frame, written as CSV and drawn by gnuplot. Rows
// are handed on as each frame ends, so a long run keeps none of them in memory but the
// few its picture shows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/core/host.h"
#include "bench/core/host_observer.h"
#include "launch/lamp_pictures.h"

namespace tarnwick::bench {

// The switch lever's icon values; the lamp's are its pictures (launch/lamp_pictures.h).
namespace icon_value {
constexpr double lever_down = 0.0;
constexpr double lever_up = 1.0;
}  // namespace icon_value

// The glass colour, 0xRRGGBB, of the lamp icon's value (its picture, whole part), the off
// picture's for a value that is no picture; the timeline and the page draw the lamp in it.
int lamp_glass_rgb(double icon);

struct TimelineRow {
    int64_t time_ms = 0;            // wall clock since the first frame
    double height_m = 0.0;          // PLANE_ALTITUDE less GROUND_ALTITUDE / 256
    double speed_kmh = 0.0;         // AIRSPEED in km/h
    double ref_speed_kmh = 0.0;     // AMBIENT_WIND_VEL in km/h: the speed margin's reference
    std::optional<double> lamp;     // the lamp icon's value: its picture
    std::optional<double> lever;    // the switch icon's value: icon_value::lever_...
    std::optional<double> seconds;  // the display's line 4
    std::vector<std::pair<uint32_t, int32_t>> events;  // key events of the frame, in order
};

// Collects rows from what the host sees. Key events sent between frames (by a click) are
// marked on the next frame. Only the first instance of a gauge counts.
class Timeline {
public:
    using RowSink = std::function<void(const TimelineRow&)>;
    explicit Timeline(RowSink sink) : sink_(std::move(sink)) {}

    // A frame starts: `wall_ms` is the wall clock, the rest the host variables' values now.
    void begin_frame(int64_t wall_ms, double altitude_m, double ground_x256, double speed_kn,
                     double ref_speed_kn);
    void icon(std::string_view gauge, double value);
    // The `index`-th string element (1-based) of `gauge` returned `value`.
    void text(std::string_view gauge, std::size_t index, double value);
    void event(uint32_t id, int32_t value);
    // The row is handed to the sink.
    void end_frame();

private:
    RowSink sink_;
    std::optional<TimelineRow> current_;
    std::vector<std::pair<uint32_t, int32_t>> pending_events_;
    std::optional<int64_t> first_ms_;
};

// Feeds a Timeline from what the bench's host shows and sends.
class TimelineLink : public HostObserver {
public:
    TimelineLink(Host& host, Timeline::RowSink sink) : host_(host), timeline_(std::move(sink)) {}

    void frame_begins() override;
    void frame_ends() override { timeline_.end_frame(); }
    void icon(std::string_view gauge, double value) override { timeline_.icon(gauge, value); }
    void text(std::string_view gauge, std::size_t index, double value) override
    {
        timeline_.text(gauge, index, value);
    }
    void key_event(uint32_t id, int32_t value) override { timeline_.event(id, value); }

private:
    Host& host_;
    Timeline timeline_;
};

// The CSV: a header line, then one line per row. Numbers are written in full (as the
// trace writes them: %.17g, nan, inf), the time as exact seconds from its milliseconds;
// a value the panel did not show is left empty; events as ID:VALUE separated by spaces.
std::string timeline_csv_header();
void append_csv_row(std::string& out, const TimelineRow& row);

// The gnuplot script that draws the rows as a PNG on standard output: its data block,
// then the commands. A long run's rows are thinned to what the picture can show: each
// stretch of time about a pixel wide keeps only its first and last rows and those where
// a line turns (its least and greatest values, a gap, the most key events), so memory
// stays bounded however many frames there are.
class TimelinePlot {
public:
    // The script's start, up to its data block.
    static std::string opening();
    // One row for the data block; what is not a finite number is NaN there, a gap.
    void append_row(const TimelineRow& row);
    // The data block's rows, its end and the commands, from what the rows held.
    std::string closing() const;

private:
    struct Point {
        uint64_t order = 0;  // among the rows
        int64_t time_ms = 0;
        std::array<double, 6> values{};  // as plotted; NaN: a gap
        std::size_t events = 0;
        bool labelled = false;  // a burst's name
        std::string line;       // in the data block
    };
    using Points = std::vector<Point>;
    // The ranges and the parts that have something to show, with the row's values.
    void note_extents(const TimelineRow& row);
    static Point point_of(const TimelineRow& row, uint64_t order);
    // The row's line in the data block.
    static std::string data_line(const TimelineRow& row);
    void add_to_stretch(Point point);
    void start_thinning();
    static void thin(Points& points);

    // The four plots below one another; each says so when it has nothing to show.
    void plot_flight(std::ostringstream& gp) const;
    void plot_lamp(std::ostringstream& gp, int64_t box_ms) const;
    void plot_lever_and_seconds(std::ostringstream& gp) const;
    void plot_events(std::ostringstream& gp) const;
    // What an empty plot says: `nothing_shown`, or that no frame ran at all.
    const char* empty_label(const char* nothing_shown) const;

    Points rows_;                          // every row, until there are too many
    std::map<int64_t, Points> stretches_;  // then the rows that show each stretch of time
    int64_t stretch_ms_ = 0;               // a stretch's length; 0: not thinned
    uint64_t row_count_ = 0;
    bool any_rows_ = false;
    int64_t first_ms_ = 0;
    int64_t last_ms_ = 0;
    int64_t previous_ms_ = 0;
    std::optional<int64_t> shortest_step_ms_;
    bool any_height_ = false;
    bool any_speed_ = false;
    bool any_ref_speed_ = false;
    // The largest finite height and speed (either speed): an axis from 0 needs one above 0.
    double max_height_ = 0.0;
    double max_speed_ = 0.0;
    bool any_lamp_ = false;
    bool any_lever_ = false;
    bool any_seconds_ = false;
    bool any_events_ = false;
    double max_seconds_ = 1.0;
    std::size_t max_events_ = 1;
};

}  // namespace tarnwick::bench
