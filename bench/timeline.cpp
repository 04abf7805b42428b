/*
 * Builds one TimelineRow per host frame and writes the rows out as CSV or as a gnuplot script. The
 * host must call begin_frame, then any icon, text and event calls, then end_frame; key events that
 * arrive outside a frame wait in pending_events_ and go into the next row. The first begin_frame
 * fixes time zero. gnuplot_script puts the rows inside the script as inline data blocks and lays
 * out four stacked panels that share one time axis. Each panel whose data is absent shows a label
 * instead.
 */
#include "bench/timeline.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace tarnwick::bench {

namespace {

// Used to convert knots to km/h: 100 kn is 185.2 km/h.
constexpr double kmh_per_knot = 1.852;

std::string number(const char* format, double value)
{
    char text[64];
    // Anything longer than 63 characters is truncated; the formats used here stay well within
    // that.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string optional_number(const std::optional<double>& value)
{
    // An absent value becomes an empty cell in the CSV.
    return value ? number("%.0f", *value) : std::string();
}

bool has_event(const TimelineRow& row, uint32_t id)
{
    return std::any_of(row.events.begin(), row.events.end(), [&](const auto& e) { return e.first == id; });
}

// The launch's named bursts, by the events that only they send together.
std::string burst_name(const TimelineRow& row)
{
    // The pair is tested before either event alone, so a row carrying both events is named abort,
    // not start or release.
    if (has_event(row, 66531) && has_event(row, 65596)) {
        return "abort";
    }
    if (has_event(row, 65596)) {
        return "start";
    }
    if (has_event(row, 66531)) {
        return "release";
    }
    if (has_event(row, 65778) && has_event(row, 65604)) {
        return "end pair";
    }
    return {};
}

// The lamp's glass colours as 0xRRGGBB: off (pale olive), yellow, red, green.
int lamp_colour(double state)
{
    // The state is truncated, so 2.7 shows as red, and any state not listed shows as off.
    switch (static_cast<int>(state)) {
    case 1:
        return 0xFFFF63;
    case 2:
        return 0xFF0000;
    case 3:
        return 0x10CE00;
    default:
        return 0x9F8E63;
    }
}

}  // namespace

void Timeline::begin_frame(int64_t wall_ms, double altitude_m, double ground_x256, double speed_kn,
                           double ref_speed_kn)
{
    // Only the first frame sets the origin: wall clocks 5000 and then 5250 give rows at 0 s and
    // 0.25 s.
    if (!first_ms_) {
        first_ms_ = wall_ms;
    }
    TimelineRow row;
    row.time_s = static_cast<double>(wall_ms - *first_ms_) / 1000.0;
    // The ground value is in 1/256 metres: altitude 300 with ground 25600 gives 200 m below... as
    // 300 - 100 = 200 m height.
    row.height_m = altitude_m - ground_x256 / 256.0;
    row.speed_kmh = speed_kn * kmh_per_knot;
    row.ref_speed_kmh = ref_speed_kn * kmh_per_knot;
    row.events = std::move(pending_events_);
    // Cleared after the move so the pending list is known to be empty for the next frame.
    pending_events_.clear();
    // A row still open from a begin_frame with no end_frame is replaced here and never reaches
    // rows_.
    current_ = std::move(row);
}

void Timeline::icon(std::string_view gauge, double value)
{
    // Values reported outside a frame are dropped; only the first lamp and the first switch value
    // of a frame are kept.
    if (!current_) {
        return;
    }
    if (gauge == "lamp" && !current_->lamp) {
        current_->lamp = value;
    } else if (gauge == "switch" && !current_->lever) {
        current_->lever = value;
    }
}

void Timeline::text(std::string_view gauge, std::size_t index, double value)
{
    if (current_ && gauge == "display" && index == 4 && !current_->seconds) {
        current_->seconds = value;
    }
}

void Timeline::event(uint32_t id, int32_t value)
{
    (current_ ? current_->events : pending_events_).emplace_back(id, value);
}

void Timeline::end_frame()
{
    // Without an open frame this does nothing, so repeated calls add no rows.
    if (current_) {
        rows_.push_back(std::move(*current_));
        current_.reset();
    }
}

void Timeline::write_csv(std::ostream& out) const
{
    out << "time_s,height_m,speed_kmh,ref_speed_kmh,lamp,lever,seconds,events\n";
    for (const TimelineRow& row : rows_) {
        out << number("%.3f", row.time_s) << ',' << number("%.3f", row.height_m) << ','
            << number("%.3f", row.speed_kmh) << ',' << number("%.3f", row.ref_speed_kmh) << ','
            << optional_number(row.lamp) << ',' << optional_number(row.lever) << ','
            << optional_number(row.seconds) << ',';
        for (std::size_t i = 0; i < row.events.size(); ++i) {
            // Events are written as ID:VALUE, separated by spaces, for example 65596:1 66531:0.
            out << (i ? " " : "") << row.events[i].first << ':' << row.events[i].second;
        }
        out << '\n';
    }
}

std::string Timeline::gnuplot_script(const std::string& png_path) const
{
    std::ostringstream gp;
    // At least 1 s, so the x range is never empty, even with no rows or a single row.
    const double end_s = rows_.empty() ? 1.0 : std::max(1.0, rows_.back().time_s);
    // The lamp band's boxes are one frame wide: the shortest step between frames.
    double frame_s = end_s;
    for (std::size_t i = 1; i < rows_.size(); ++i) {
        const double step = rows_[i].time_s - rows_[i - 1].time_s;
        if (step > 0.0) {
            frame_s = std::min(frame_s, step);
        }
    }
    // These set the upper y limits below: 30 seconds gives 30 * 1.1 + 1 = 34, and 4 events give 4
    // * 3 / 2 + 1 = 7.
    double max_seconds = 1.0;
    std::size_t max_events = 1;
    for (const TimelineRow& row : rows_) {
        max_seconds = std::max(max_seconds, row.seconds.value_or(0.0));
        max_events = std::max(max_events, row.events.size());
    }

    // Writes a named heredoc data block, $name, from the rows. The row writers leave out rows with
    // no value, so those series have only the points that were shown.
    auto block = [&](const char* name, auto write_row) {
        gp << '$' << name << " << EOD\n";
        for (const TimelineRow& row : rows_) {
            write_row(row);
        }
        gp << "EOD\n";
    };
    block("flight", [&](const TimelineRow& r) {
        gp << number("%.3f", r.time_s) << ' ' << number("%.3f", r.height_m) << ' ' << number("%.3f", r.speed_kmh)
           << ' ' << number("%.3f", r.ref_speed_kmh) << '\n';
    });
    block("lamp", [&](const TimelineRow& r) {
        if (r.lamp) {
            gp << number("%.3f", r.time_s) << ' ' << lamp_colour(*r.lamp) << '\n';
        }
    });
    block("lever", [&](const TimelineRow& r) {
        if (r.lever) {
            gp << number("%.3f", r.time_s) << ' ' << number("%.0f", *r.lever) << '\n';
        }
    });
    block("seconds", [&](const TimelineRow& r) {
        if (r.seconds) {
            gp << number("%.3f", r.time_s) << ' ' << number("%.0f", *r.seconds) << '\n';
        }
    });
    block("events", [&](const TimelineRow& r) {
        if (!r.events.empty()) {
            gp << number("%.3f", r.time_s) << ' ' << r.events.size() << " \"" << burst_name(r) << "\"\n";
        }
    });
    // These decide, for each panel, whether it plots data or shows a placeholder label.
    bool any_lamp = false;
    bool any_lever = false;
    bool any_seconds = false;
    bool any_events = false;
    for (const TimelineRow& row : rows_) {
        any_lamp = any_lamp || row.lamp.has_value();
        any_lever = any_lever || row.lever.has_value();
        any_seconds = any_seconds || row.seconds.has_value();
        any_events = any_events || !row.events.empty();
    }

    std::string quoted = png_path;
    // Each single quote is doubled, and the scan moves past the pair so the inserted quote is not
    // found again: a'b.png becomes a''b.png.
    for (std::size_t at = 0; (at = quoted.find('\'', at)) != std::string::npos; at += 2) {
        quoted.insert(at, "'");  // gnuplot doubles a quote inside single quotes
    }
    // The fixed left and right screen margins keep all four panels aligned on the same x range. X
    // tick labels stay hidden until the bottom panel turns them on.
    gp << "set terminal pngcairo size 1200,900 font 'DejaVu Sans,10'\n"
       << "set output '" << quoted << "'\n"
       << "set multiplot title 'Winch launch on the bench' font ',13'\n"
       << "set lmargin at screen 0.08\nset rmargin at screen 0.90\n"
       << "set xrange [0:" << number("%.3f", end_s) << "]\n"
       << "set grid xtics\nset format x ''\n"
       << "set style fill solid 1.0 noborder\n";

    // The top panel plots height on the left axis and both speeds on the right axis, each axis
    // starting at 0.
    gp << "# Height and speeds\n"
       << "set tmargin at screen 0.93\nset bmargin at screen 0.50\n"
       << "set ylabel 'height above the start (m)'\nset y2label 'speed (km/h)'\n"
       << "set ytics nomirror\nset y2tics\nset yrange [0:*]\nset y2range [0:*]\n"
       << "set key top left box opaque\n"
       << "plot $flight using 1:2 with lines lw 2 lc rgb '#1f4e9c' title 'height above the start (m)', \\\n"
       << "     $flight using 1:3 axes x1y2 with lines lw 1.5 lc rgb '#d1495b' title 'speed (km/h)', \\\n"
       << "     $flight using 1:4 axes x1y2 with lines dt 2 lc rgb '#333333' title 'reference speed (km/h)'\n"
       << "unset y2tics\nunset y2label\nset key default\n";

    // Each lamp row draws a box of height 1, one frame wide, whose colour is the 0xRRGGBB value
    // from column 2.
    gp << "# Lamp colour\n"
       << "set tmargin at screen 0.47\nset bmargin at screen 0.41\n"
       << "set ylabel 'lamp' rotate by 0\nset yrange [0:1]\nunset ytics\nunset grid\n"
       << "set boxwidth " << number("%.4f", frame_s) << " absolute\n";
    if (any_lamp) {
        gp << "plot $lamp using 1:(1):2 with boxes lc rgb variable notitle\n";
    } else {
        // An empty NaN plot still draws the panel's frame, so the layout stays the same with the
        // label inside it.
        gp << "set label 1 'no lamp on the panel' at graph 0.5, 0.5 center\nplot NaN notitle\nunset label 1\n";
    }

    gp << "# Lever and second counter\n"
       << "set tmargin at screen 0.38\nset bmargin at screen 0.22\nset grid xtics\n"
       << "set ylabel 'lever' rotate by 90\nset yrange [-0.2:1.2]\nset ytics ('down' 0, 'up' 1) nomirror\n"
       << "set y2label 'second counter'\nset y2range [0:" << number("%.0f", max_seconds * 1.1 + 1.0) << "]\n"
       << "set y2tics\nset key center left\n";
    std::vector<std::string> plots;
    if (any_lever) {
        plots.push_back("$lever using 1:2 with steps lw 2 lc rgb '#555555' title 'lever'");
    }
    if (any_seconds) {
        plots.push_back("$seconds using 1:2 axes x1y2 with steps lw 1.5 lc rgb '#2a9d8f' title 'second counter (display line 4)'");
    } else {
        gp << "set label 2 'display not on the panel: no second counter' at graph 0.98, 0.9 right\n";
    }
    // With neither series present, the panel still plots NaN so that its frame and labels are
    // drawn.
    if (plots.empty()) {
        plots.push_back("NaN notitle");
    }
    gp << "plot ";
    for (std::size_t i = 0; i < plots.size(); ++i) {
        gp << (i ? ", \\\n     " : "") << plots[i];
    }
    gp << "\nunset label 2\nunset y2tics\nunset y2label\n";

    // Only the bottom panel shows x tick labels and the time axis label.
    gp << "# Key events\n"
       << "set tmargin at screen 0.19\nset bmargin at screen 0.07\n"
       << "set format x '%g'\nset xlabel 'time (s)'\n"
       << "set ylabel 'key events'\nset yrange [0:" << (max_events * 3 / 2 + 1) << "]\nset ytics 5 nomirror\n";
    if (any_events) {
        gp << "plot $events using 1:2 with impulses lw 2 lc rgb '#6a4c93' notitle, \\\n"
           << "     $events using 1:2:3 with labels left offset 0.3,0.4 font ',8' notitle\n";
    } else {
        gp << "set label 3 'no key events' at graph 0.5, 0.5 center\nplot NaN notitle\n";
    }
    // Ends the multiplot started in the header, which completes the image.
    gp << "unset multiplot\n";
    return gp.str();
}

}  // namespace tarnwick::bench
