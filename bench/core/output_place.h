// Where the run's output files go, and how their names are shown in messages.
#pragma once

#include <string>
#include <string_view>

#include "bench/core/trace.h"
#include "bench/os/output_file.h"

namespace tarnwick::bench {

class OutputPlace {
public:
    // Relative names are taken from `folder` (empty: the current folder), which is made
    // when the first file is opened in it.
    explicit OutputPlace(std::string folder) : folder_(std::move(folder)) {}

    std::string path_of(const std::string& file) const;
    // Opens `file` to be written whole (OutputFile), making the folder first. False
    // with `error` set to the reason.
    bool open(const std::string& file, OutputFile& out, std::string& error) const;

private:
    std::string folder_;
};

}  // namespace tarnwick::bench
