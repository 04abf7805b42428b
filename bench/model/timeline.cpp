#include "bench/model/timeline.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "bench/core/trace.h"
#include "bench/model/flight_model.h"
#include "module/key_events.h"

namespace tarnwick::bench {

namespace {

constexpr double kmh_per_knot = 1.852;

// Seconds from whole milliseconds, exactly: 3 decimals.
void append_seconds(std::string& out, int64_t ms)
{
    const uint64_t magnitude = ms < 0 ? 0 - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
    if (ms < 0) {
        out += '-';
    }
    out += std::to_string(magnitude / 1000);
    const auto fraction = static_cast<unsigned>(magnitude % 1000);
    out += '.';
    out += static_cast<char>('0' + fraction / 100);
    out += static_cast<char>('0' + fraction / 10 % 10);
    out += static_cast<char>('0' + fraction % 10);
}

// A number for gnuplot: in full, and NaN (a gap) for what is not finite.
void append_plot_number(std::string& out, double value)
{
    if (std::isfinite(value)) {
        append_double(out, value);
    } else {
        out += "NaN";
    }
}

void append_optional(std::string& out, const std::optional<double>& value, bool plot)
{
    if (value) {
        plot ? append_plot_number(out, *value) : append_double(out, *value);
    } else if (plot) {
        out += "NaN";
    }
}

bool has_event(const TimelineRow& row, uint32_t id)
{
    return std::any_of(row.events.begin(), row.events.end(),
                       [&](const auto& e) { return e.first == id; });
}

// The launch's named bursts, by the events that only they send together.
std::string burst_name(const TimelineRow& row)
{
    if (has_event(row, KEY_ENGINE_AUTO_SHUTDOWN) && has_event(row, KEY_THROTTLE_FULL)) {
        return "abort";
    }
    if (has_event(row, KEY_THROTTLE_FULL)) {
        return "start";
    }
    if (has_event(row, KEY_ENGINE_AUTO_SHUTDOWN)) {
        return "release";
    }
    if (has_event(row, KEY_MIXTURE_LEAN) && has_event(row, KEY_THROTTLE_CUT)) {
        return "end pair";
    }
    return {};
}

}  // namespace

int lamp_glass_rgb(double icon)
{
    const double whole = std::trunc(icon);
    const LampPicture* row = std::abs(whole) <= lamp_picture_count
                                 ? lamp_picture_by_number(static_cast<int>(whole))
                                 : nullptr;
    const LampPicture* dark = lamp_picture_by_number(static_cast<int>(lamp_picture::off));
    return (row ? row : dark)->glass_rgb;
}

void Timeline::begin_frame(int64_t wall_ms, double altitude_m, double ground_x256, double speed_kn,
                           double ref_speed_kn)
{
    if (!first_ms_) {
        first_ms_ = wall_ms;
    }
    TimelineRow row;
    row.time_ms = wall_ms - *first_ms_;
    row.height_m = altitude_m - ground_x256 / 256.0;
    row.speed_kmh = speed_kn * kmh_per_knot;
    row.ref_speed_kmh = ref_speed_kn * kmh_per_knot;
    row.events = std::move(pending_events_);
    pending_events_.clear();
    current_ = std::move(row);
}

void Timeline::icon(std::string_view gauge, double value)
{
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
    if (current_) {
        sink_(*current_);
        current_.reset();
    }
}

void TimelineLink::frame_begins()
{
    timeline_.begin_frame(host_.wall_clock().now_ms(), host_.var(PLANE_ALTITUDE),
                          host_.var(GROUND_ALTITUDE), host_.var(AIRSPEED),
                          host_.var(AMBIENT_WIND_VEL));
}

std::string timeline_csv_header()
{
    return "time_s,height_m,speed_kmh,wind_kmh,lamp,lever,seconds,events\n";
}

void append_csv_row(std::string& out, const TimelineRow& row)
{
    append_seconds(out, row.time_ms);
    for (const double value : {row.height_m, row.speed_kmh, row.ref_speed_kmh}) {
        out += ',';
        append_double(out, value);
    }
    for (const auto* value : {&row.lamp, &row.lever, &row.seconds}) {
        out += ',';
        append_optional(out, *value, false);
    }
    out += ',';
    for (std::size_t i = 0; i < row.events.size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += std::to_string(row.events[i].first);
        out += ':';
        out += std::to_string(row.events[i].second);
    }
    out += '\n';
}

std::string TimelinePlot::opening()
{
    return "# The timeline of a bench run, drawn as a PNG on standard output:\n"
           "#   gnuplot THIS_FILE > PICTURE.png\n"
           "# Columns: time (s), height (m), speed, reference speed (km/h), lamp colour,\n"
           "# lever, second counter, key events, the burst's name; NaN where nothing was shown.\n"
           "$timeline << EOD\n";
}

namespace {

// Rows kept whole before thinning starts, and about how many stretches of time a
// thinned picture shows (its plots are about a thousand pixels wide).
constexpr std::size_t rows_kept_whole = 8192;
constexpr int64_t stretches_shown = 1024;
// A stretch is thinned again when it holds more rows than this.
constexpr std::size_t rows_per_stretch = 24;

int64_t floor_divide(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

void TimelinePlot::thin(Points& points)
{
    if (points.size() <= rows_per_stretch) {
        return;
    }
    std::vector<bool> keep(points.size(), false);
    keep.front() = keep.back() = true;
    for (std::size_t k = 0; k < Point{}.values.size(); ++k) {
        std::optional<std::size_t> least;
        std::optional<std::size_t> greatest;
        std::optional<std::size_t> gap;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double value = points[i].values[k];
            if (std::isnan(value)) {
                gap = gap.value_or(i);
            } else {
                if (!least || value < points[*least].values[k]) {
                    least = i;
                }
                if (!greatest || value > points[*greatest].values[k]) {
                    greatest = i;
                }
            }
        }
        for (const auto& i : {least, greatest, gap}) {
            if (i) {
                keep[*i] = true;
            }
        }
    }
    std::size_t most_events = 0;
    std::optional<std::size_t> first_label;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].events > points[most_events].events) {
            most_events = i;
        }
        if (points[i].labelled && !first_label) {
            first_label = i;
        }
    }
    keep[most_events] = true;
    if (first_label) {
        keep[*first_label] = true;
    }
    Points kept;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (keep[i]) {
            kept.push_back(std::move(points[i]));
        }
    }
    points = std::move(kept);
}

void TimelinePlot::add_to_stretch(Point point)
{
    Points& points = stretches_[floor_divide(point.time_ms - first_ms_, stretch_ms_)];
    points.push_back(std::move(point));
    thin(points);
    // Twice as many stretches as shown: each two become one.
    while (stretches_.rbegin()->first - stretches_.begin()->first >= 2 * stretches_shown) {
        stretch_ms_ *= 2;
        std::map<int64_t, Points> merged;
        for (auto& [index, stretch] : stretches_) {
            Points& into = merged[floor_divide(index, 2)];
            into.insert(into.end(), std::make_move_iterator(stretch.begin()),
                        std::make_move_iterator(stretch.end()));
        }
        for (auto& [index, stretch] : merged) {
            std::sort(stretch.begin(), stretch.end(),
                      [](const Point& a, const Point& b) { return a.order < b.order; });
            thin(stretch);
        }
        stretches_ = std::move(merged);
    }
}

void TimelinePlot::start_thinning()
{
    stretch_ms_ = 1;
    while ((last_ms_ - first_ms_) / stretch_ms_ >= stretches_shown) {
        stretch_ms_ *= 2;
    }
    Points rows = std::move(rows_);
    rows_ = Points();
    for (Point& point : rows) {
        add_to_stretch(std::move(point));
    }
}

void TimelinePlot::note_extents(const TimelineRow& row)
{
    if (!any_rows_) {
        first_ms_ = row.time_ms;
        last_ms_ = row.time_ms;
    } else if (row.time_ms > previous_ms_) {
        const int64_t step = row.time_ms - previous_ms_;
        shortest_step_ms_ = std::min(shortest_step_ms_.value_or(step), step);
    }
    any_rows_ = true;
    first_ms_ = std::min(first_ms_, row.time_ms);
    last_ms_ = std::max(last_ms_, row.time_ms);
    previous_ms_ = row.time_ms;
    any_height_ = any_height_ || std::isfinite(row.height_m);
    any_speed_ = any_speed_ || std::isfinite(row.speed_kmh);
    any_ref_speed_ = any_ref_speed_ || std::isfinite(row.ref_speed_kmh);
    for (const double speed : {row.speed_kmh, row.ref_speed_kmh}) {
        if (std::isfinite(speed)) {
            max_speed_ = std::max(max_speed_, speed);
        }
    }
    if (std::isfinite(row.height_m)) {
        max_height_ = std::max(max_height_, row.height_m);
    }
    any_lamp_ = any_lamp_ || row.lamp.has_value();
    any_lever_ = any_lever_ || (row.lever && std::isfinite(*row.lever));
    any_seconds_ = any_seconds_ || (row.seconds && std::isfinite(*row.seconds));
    any_events_ = any_events_ || !row.events.empty();
    if (row.seconds && std::isfinite(*row.seconds)) {
        max_seconds_ = std::max(max_seconds_, *row.seconds);
    }
    max_events_ = std::max(max_events_, row.events.size());
}

TimelinePlot::Point TimelinePlot::point_of(const TimelineRow& row, uint64_t order)
{
    Point point;
    point.order = order;
    point.time_ms = row.time_ms;
    const auto plotted = [](const std::optional<double>& value) {
        return value && std::isfinite(*value) ? *value : std::nan("");
    };
    point.values = {row.height_m,       row.speed_kmh,
                    row.ref_speed_kmh,  row.lamp ? lamp_glass_rgb(*row.lamp) : std::nan(""),
                    plotted(row.lever), plotted(row.seconds)};
    for (double& value : point.values) {
        value = std::isfinite(value) ? value : std::nan("");
    }
    point.events = row.events.size();
    point.labelled = !burst_name(row).empty();
    point.line = data_line(row);
    return point;
}

std::string TimelinePlot::data_line(const TimelineRow& row)
{
    std::string out;
    append_seconds(out, row.time_ms);
    for (const double value : {row.height_m, row.speed_kmh, row.ref_speed_kmh}) {
        out += ' ';
        append_plot_number(out, value);
    }
    out += ' ';
    if (row.lamp) {
        out += std::to_string(lamp_glass_rgb(*row.lamp));
    } else {
        out += "NaN";
    }
    out += ' ';
    append_optional(out, row.lever, true);
    out += ' ';
    append_optional(out, row.seconds, true);
    out += ' ';
    if (row.events.empty()) {
        out += "NaN \"\"\n";
    } else {
        out += std::to_string(row.events.size());
        out += " \"";
        out += burst_name(row);
        out += "\"\n";
    }
    return out;
}

void TimelinePlot::append_row(const TimelineRow& row)
{
    note_extents(row);
    Point point = point_of(row, row_count_++);
    if (stretch_ms_ > 0) {
        add_to_stretch(std::move(point));
        return;
    }
    rows_.push_back(std::move(point));
    if (rows_.size() > rows_kept_whole) {
        start_thinning();
    }
}

namespace {

// A stream that stops at a failure, running out of memory, says nothing: made to throw
// instead, a script is never kept cut short.
void pass_failures_on(std::ostream& stream)
{
    stream.exceptions(std::ios::badbit | std::ios::failbit);
}

// A plot of the given clauses, or an empty one that says why.
void plot(std::ostringstream& gp, const std::vector<std::string>& clauses, const char* empty_label)
{
    if (clauses.empty()) {
        gp << "set label 9 '" << empty_label
           << "' at graph 0.5, 0.5 center\nplot NaN notitle\nunset label 9\n";
        return;
    }
    gp << "plot ";
    for (std::size_t i = 0; i < clauses.size(); ++i) {
        gp << (i ? ", \\\n     " : "") << clauses[i];
    }
    gp << '\n';
}

// An axis's range: from 0 up to its largest value when that is above 0, from its
// smallest value up to 1 when none is, and 0 to 1 without values.
const char* axis_range(bool any_values, double largest)
{
    if (!any_values) {
        return "[0:1]";
    }
    return largest > 0.0 ? "[0:*]" : "[*:1]";
}

std::string seconds_text(int64_t ms)
{
    std::string text;
    append_seconds(text, ms);
    return text;
}

}  // namespace

std::string TimelinePlot::closing() const
{
    std::ostringstream gp;
    pass_failures_on(gp);
    for (const Point& point : rows_) {
        gp << point.line;
    }
    for (const auto& [index, points] : stretches_) {
        for (const Point& point : points) {
            gp << point.line;
        }
    }
    gp << "EOD\n";
    // The time axis spans the rows, at least a second from the first frame.
    const int64_t from_ms = std::min<int64_t>(any_rows_ ? first_ms_ : 0, 0);
    const int64_t to_ms = std::max(any_rows_ ? last_ms_ : 0, from_ms + 1000);
    gp << "set terminal pngcairo size 1200,900 font 'DejaVu Sans,10'\n"
       << "set multiplot title 'Winch launch on the bench' font ',13'\n"
       << "set lmargin at screen 0.08\nset rmargin at screen 0.90\n"
       << "set xrange [" << seconds_text(from_ms) << ':' << seconds_text(to_ms) << "]\n"
       << "set grid xtics\nset format x ''\n"
       << "set style fill solid 1.0 noborder\n";
    plot_flight(gp);
    // A thinned lamp's boxes are as wide as a stretch, so that they still meet.
    plot_lamp(gp, std::max(shortest_step_ms_.value_or(to_ms - from_ms), stretch_ms_));
    plot_lever_and_seconds(gp);
    plot_events(gp);
    gp << "unset multiplot\n";
    return gp.str();
}

const char* TimelinePlot::empty_label(const char* nothing_shown) const
{
    return any_rows_ ? nothing_shown : "no frames in the script";
}

void TimelinePlot::plot_flight(std::ostringstream& gp) const
{
    gp << "# Height and speeds\n"
       << "set tmargin at screen 0.93\nset bmargin at screen 0.50\n"
       << "set ylabel 'height above the start (m)'\nset y2label 'speed (km/h)'\n"
       << "set ytics nomirror\nset y2tics\n"
       // From 0 up when something rose above it; up to 1 when nothing did (a launch
       // aborted on the ground), so that an axis never spans nothing.
       << "set yrange " << axis_range(any_height_, max_height_) << '\n'
       << "set y2range " << axis_range(any_speed_ || any_ref_speed_, max_speed_) << '\n'
       << "set key top left box opaque\n";
    std::vector<std::string> flight;
    if (any_height_) {
        flight.push_back(
            "$timeline using 1:2 with lines lw 2 lc rgb '#1f4e9c' title 'height above the start "
            "(m)'");
    }
    if (any_speed_) {
        flight.push_back(
            "$timeline using 1:3 axes x1y2 with lines lw 1.5 lc rgb '#d1495b' title 'airspeed "
            "(km/h)'");
    }
    if (any_ref_speed_) {
        flight.push_back(
            "$timeline using 1:4 axes x1y2 with lines dt 2 lc rgb '#333333' title 'wind speed "
            "(km/h)'");
    }
    plot(gp, flight, empty_label("no finite heights or speeds"));
    gp << "unset y2tics\nunset y2label\nset key default\n";
}

void TimelinePlot::plot_lamp(std::ostringstream& gp, int64_t box_ms) const
{
    gp << "# Lamp colour\n"
       << "set tmargin at screen 0.47\nset bmargin at screen 0.41\n"
       << "set ylabel 'lamp' rotate by 0\nset yrange [0:1]\nunset ytics\nunset grid\n"
       << "set boxwidth " << seconds_text(box_ms) << " absolute\n";
    std::vector<std::string> lamp;
    if (any_lamp_) {
        lamp.push_back(
            "$timeline using 1:($5 == $5 ? 1 : NaN):5 with boxes lc rgb variable notitle");
        // The key, in one row in the gap above the band: each colour and what it says (a
        // pull blinks yellow and dark while the speed is short).
        gp << "set key at screen 0.90, 0.4985 right top horizontal maxcols 4 Left reverse "
              "samplen 1.5 font ',9' nobox noopaque\n";
        for (const LampPicture& picture : lamp_pictures) {
            std::ostringstream entry;
            pass_failures_on(entry);
            entry << "NaN with boxes lc rgb '#" << std::hex << std::setw(6) << std::setfill('0')
                  << picture.glass_rgb << "' title '" << picture.colour << ": " << picture.says
                  << "'";
            lamp.push_back(entry.str());
        }
    }
    plot(gp, lamp, empty_label("no lamp on the panel"));
    gp << "set key default\n";
}

void TimelinePlot::plot_lever_and_seconds(std::ostringstream& gp) const
{
    gp << "# Lever and second counter\n"
       << "set tmargin at screen 0.38\nset bmargin at screen 0.22\nset grid xtics\n"
       << "set ylabel 'lever' rotate by 90\nset yrange [-0.2:1.2]\nset ytics ('down' "
       << icon_value::lever_down << ", 'up' " << icon_value::lever_up << ") nomirror\n"
       << "set y2label 'second counter'\n";
    const double top_seconds = max_seconds_ * 1.1 + 1.0;
    gp << "set y2range [0:"
       << (std::isfinite(top_seconds) ? format_double(top_seconds) : std::string("*")) << "]\n"
       << "set y2tics\nset key center left\n";
    std::vector<std::string> panel;
    if (any_lever_) {
        panel.push_back("$timeline using 1:6 with steps lw 2 lc rgb '#555555' title 'lever'");
    }
    if (any_seconds_) {
        panel.push_back(
            "$timeline using 1:7 axes x1y2 with steps lw 1.5 lc rgb '#2a9d8f' title 'second "
            "counter (display line 4)'");
    } else if (any_rows_) {
        gp << "set label 2 'display not on the panel: no second counter' at graph 0.98, 0.9 "
              "right\n";
    }
    plot(gp, panel, empty_label("no lever on the panel"));
    gp << "unset label 2\nunset y2tics\nunset y2label\n";
}

void TimelinePlot::plot_events(std::ostringstream& gp) const
{
    gp << "# Key events\n"
       << "set tmargin at screen 0.19\nset bmargin at screen 0.07\n"
       << "set format x '%g'\nset xlabel 'time (s)'\n"
       << "set ylabel 'key events'\nset yrange [0:" << (max_events_ * 2 + 2)
       << "]\nset ytics 5 nomirror\n";
    std::vector<std::string> events;
    if (any_events_) {
        // A burst's name that would run into the one before (a label's width, about 6 %
        // of the time axis, apart: the release and the end pair a frame after it) stands
        // a line higher, as long as the plot has room. A burst sent again and again (the
        // release's, until the levers are down) is named once.
        const double axis_s =
            static_cast<double>(std::max<int64_t>(last_ms_ - first_ms_, 1000)) / 1000.0;
        gp << "name_gap = " << format_double(axis_s * 0.06) << "\n"
           << "name_line = " << format_double(static_cast<double>(max_events_ * 2 + 2) * 0.11)
           << "\nname_top = " << (max_events_ * 2 + 1)
           << "\nname_x = -1e300\nname_y = 0\nname_last = ''\n";
        events.push_back("$timeline using 1:8 with impulses lw 2 lc rgb '#6a4c93' notitle");
        events.push_back(
            "$timeline using 1:(strcol(9) eq '' || strcol(9) eq name_last ? NaN : (name_y = ($1 "
            "- name_x < name_gap && name_y + name_line > $8 && name_y + name_line <= name_top) ? "
            "name_y + name_line : $8, name_x = $1, name_last = strcol(9), name_y)):9 with labels "
            "left offset 0.3,0.4 font ',8' notitle");
    }
    plot(gp, events, empty_label("no key events"));
}

}  // namespace tarnwick::bench
