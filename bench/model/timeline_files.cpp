#include "bench/model/timeline_files.h"

#include <filesystem>

#include "bench/core/failure.h"

namespace tarnwick::bench {

namespace {

constexpr std::size_t write_block_bytes = 64 * 1024;

// FILE.png's script is FILE.gp.
std::string script_name(const std::string& picture)
{
    std::string name = std::filesystem::path(picture).replace_extension(".gp").string();
    return name == picture ? name + ".gp" : name;
}

}  // namespace

TimelineFiles::TimelineFiles(OutputPlace& place, std::string csv, std::string picture)
    : place_(place), picture_(std::move(picture))
{
    csv_.name = std::move(csv);
    if (!picture_.empty()) {
        script_.name = script_name(picture_);
    }
}

std::vector<std::string> TimelineFiles::outputs() const
{
    std::vector<std::string> paths;
    for (const std::string* name : {&csv_.name, &picture_, &script_.name}) {
        if (!name->empty()) {
            paths.push_back(place_.path_of(*name));
        }
    }
    return paths;
}

void TimelineFiles::open(Output& output, const std::string& start)
{
    if (output.name.empty()) {
        return;
    }
    if (place_.open(output.name, output.file, output.error)) {
        output.pending = start;
    }
}

void TimelineFiles::write_pending(Output& output, bool all)
{
    if (output.file.is_open() && (all || output.pending.size() >= write_block_bytes)) {
        output.file.write(output.pending);
        output.pending.clear();
    }
}

void TimelineFiles::add(const TimelineRow& row)
{
    if (!started_) {
        started_ = true;
        open(csv_, timeline_csv_header());
        open(script_, TimelinePlot::opening());
    }
    if (csv_.file.is_open()) {
        append_csv_row(csv_.pending, row);
        write_pending(csv_, false);
    }
    if (script_.file.is_open()) {
        plot_.append_row(row);
    }
}

bool TimelineFiles::finish_csv(std::ostream& errors)
{
    std::string error = csv_.error;
    if (error.empty()) {
        write_pending(csv_, true);
        place_.keep(csv_.file, error);
    }
    if (!error.empty()) {
        report(errors,
               "cannot write the timeline " + shown_name(place_.path_of(csv_.name)) + ": " + error);
        return false;
    }
    return true;
}

bool TimelineFiles::finish_script(std::string& error)
{
    error = script_.error;
    if (error.empty()) {
        script_.pending += plot_.closing();
        write_pending(script_, true);
        if (!script_.file.flush()) {
            error = script_.file.error();
        }
    }
    return error.empty();
}

bool TimelineFiles::finish_picture(std::ostream& errors)
{
    // Each message names the file that failed: the script, or the picture.
    const std::string script_failed =
        "cannot write the timeline's script " + shown_name(place_.path_of(script_.name)) + ": ";
    const std::string picture_failed =
        "cannot draw the timeline " + shown_name(place_.path_of(picture_)) + ": ";
    std::string error;
    if (!finish_script(error)) {
        script_.file.discard();
        report(errors, script_failed + error);
        return false;
    }
    OutputFile picture;
    std::string messages;
    const bool drawn = place_.open(picture_, picture, error) &&
                       draw_timeline(script_.file, picture, messages, error) &&
                       place_.keep(picture, error);
    for (std::size_t at = 0; at < messages.size();) {
        const std::size_t end = std::min(messages.find('\n', at), messages.size());
        if (end > at) {
            report(errors, "gnuplot: " + messages.substr(at, end - at));
        }
        at = end + 1;
    }
    if (!drawn) {
        script_.file.discard();
        report(errors, picture_failed + error);
        return false;
    }
    if (!place_.keep(script_.file, error)) {
        report(errors, script_failed + error);
        return false;
    }
    return true;
}

bool TimelineFiles::finish(std::ostream& errors)
{
    if (!started_) {
        started_ = true;
        open(csv_, timeline_csv_header());
        open(script_, TimelinePlot::opening());
    }
    bool ok = true;
    if (!csv_.name.empty()) {
        ok = finish_csv(errors) && ok;
    }
    if (!picture_.empty()) {
        ok = finish_picture(errors) && ok;
    }
    return ok;
}

void TimelineFiles::discard()
{
    csv_.file.discard();
    script_.file.discard();
}

}  // namespace tarnwick::bench
