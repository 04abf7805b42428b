// The timeline's files: the CSV, and the picture with its gnuplot script beside it. CSV
// rows are written as they come, the script's (thinned) at the end; the files are put
// in place at the end of a run that worked.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "bench/core/output_place.h"
#include "bench/model/timeline.h"

namespace tarnwick::bench {

class TimelineFiles {
public:
    // Empty names: that file is not wanted.
    TimelineFiles(OutputPlace& place, std::string csv, std::string picture);

    // The paths this writes: the CSV, the picture and its script.
    std::vector<std::string> outputs() const;

    void add(const TimelineRow& row);
    // Writes the rest and keeps the files to be put in place with the run's. False with a
    // message on `errors` for each file that could not be written whole.
    bool finish(std::ostream& errors);
    // The run failed: nothing is put in place.
    void discard();

private:
    struct Output {
        std::string name;  // as given; empty when not wanted
        OutputFile file;
        std::string pending;
        std::string error;  // why it could not be opened
    };
    void open(Output& output, const std::string& start);
    void write_pending(Output& output, bool all);
    bool finish_csv(std::ostream& errors);
    // The script's rest written out; false with `error` set.
    bool finish_script(std::string& error);
    bool finish_picture(std::ostream& errors);

    OutputPlace& place_;
    Output csv_;
    Output script_;
    std::string picture_;
    TimelinePlot plot_;
    bool started_ = false;
};

// Runs gnuplot on `script` (read from its start, all of it written out), the PNG it draws
// on its standard output going into `picture`. What gnuplot says goes to `messages`;
// false with `error` set when it could not draw.
bool draw_timeline(const OutputFile& script, OutputFile& picture, std::string& messages,
                   std::string& error);

// Whether gnuplot is there to draw; false with `error` set to why not.
bool timeline_drawing_available(std::string& error);

}  // namespace tarnwick::bench
