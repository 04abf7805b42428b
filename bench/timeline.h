// The launch over time: one row per host frame, written as CSV and drawn by gnuplot.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::bench {

struct TimelineRow {
    double time_s = 0.0;         // wall clock since the first frame
    double height_m = 0.0;       // token 73 less the ground altitude (token 2 / 256)
    double speed_kmh = 0.0;      // token 61 in km/h
    double ref_speed_kmh = 0.0;  // token 343 in km/h
    std::optional<double> lamp;     // the lamp icon's value: 0 off, 1 yellow, 2 red, 3 green
    std::optional<double> lever;    // the switch icon's value: 0 down, 1 up
    std::optional<double> seconds;  // the display's line 4
    std::vector<std::pair<uint32_t, int32_t>> events;  // key events of the frame, in order
};

// Collects rows from what the host sees. Key events sent between frames (by a click) are
// marked on the next frame. Only the first instance of a gauge counts.
class Timeline {
public:
    // A frame starts: `wall_ms` is the wall clock, the rest the host variables' values now.
    void begin_frame(int64_t wall_ms, double altitude_m, double ground_x256, double speed_kn, double ref_speed_kn);
    void icon(std::string_view gauge, double value);
    // The `index`-th string element (1-based) of `gauge` returned `value`.
    void text(std::string_view gauge, std::size_t index, double value);
    void event(uint32_t id, int32_t value);
    void end_frame();

    const std::vector<TimelineRow>& rows() const { return rows_; }

    // time_s,height_m,speed_kmh,ref_speed_kmh,lamp,lever,seconds,events; a value the panel
    // did not show is left empty; events as ID:VALUE separated by spaces.
    void write_csv(std::ostream& out) const;
    // A gnuplot script that draws the rows into `png_path`, the data inside it.
    std::string gnuplot_script(const std::string& png_path) const;

private:
    std::vector<TimelineRow> rows_;
    std::optional<TimelineRow> current_;
    std::vector<std::pair<uint32_t, int32_t>> pending_events_;
    std::optional<int64_t> first_ms_;
};

// Runs gnuplot on the script; false with `error` set when it cannot be run or fails.
bool draw_timeline(const Timeline& timeline, const std::string& png_path, std::string& error);

}  // namespace tarnwick::bench
