// Where the run's output files go, and how they go in place: every file of a run is
// completed as a temporary file beside its target, and all of them are put in place
// together at the end of a run that worked, or none. No output takes the place of an
// input, nor of another output.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/core/trace.h"
#include "bench/os/output_file.h"

namespace tarnwick::bench {

class OutputPlace {
public:
    // Relative names are taken from `folder` (empty: the current folder), which is made
    // when the first file goes into it.
    explicit OutputPlace(std::string folder) : folder_(std::move(folder)) {}
    ~OutputPlace() { discard(); }
    OutputPlace(const OutputPlace&) = delete;
    OutputPlace& operator=(const OutputPlace&) = delete;

    std::string path_of(const std::string& file) const;

    // `path` is read by the run (the script, the module), `what` saying which: no output
    // may be put in its place.
    void add_input(const std::string& path, std::string what);
    // Checks the run's outputs, as paths, before the run: none may be an input, nor reach
    // the file of another, nor go into an output folder that cannot be made (which is
    // made now when an output goes into it). Throws Failure.
    void check_outputs(const std::vector<std::string>& paths);

    // Opens `file` to be written whole (OutputFile), making the folder first. False
    // with `error` set to the reason.
    bool open(const std::string& file, OutputFile& out, std::string& error);
    // The same for a snapshot, which may not take the place of one of the run's outputs
    // either.
    bool open_snapshot(const std::string& file, OutputFile& out, std::string& error);
    // Completes `out` and keeps it to be put in place with the rest (a later file with
    // the same target replaces an earlier one). False with `error` set to the reason.
    bool keep(OutputFile& out, std::string& error);
    // Puts every file kept in place, or, when one cannot be, none: those already in
    // place are taken back. False with `error` set to the reason.
    bool put_in_place(std::string& error);
    // Completes `out` and puts it in place on its own, now; a folder made for it stays.
    // False with `error` set to the reason, the target as it was.
    bool put_alone(OutputFile& out, std::string& error);
    // The run failed: the files kept are removed, and the folders made for them.
    void discard();

private:
    struct Input {
        std::string path;
        std::string what;
    };
    // Why `path` may not be written (an input it would replace), or empty.
    std::string input_at(const std::string& path) const;
    bool in_folder(const std::string& path) const;
    bool make_folder(std::string& error);
    // After the file at `failed` could not be put in place: those before it are taken
    // back and every file removed, `left` marking those that stay (it allocates nothing).
    static constexpr char stays_new = 1;
    static constexpr char stays_hidden = 2;
    void roll_back(std::size_t failed, std::vector<char>& left) noexcept;
    // What the message adds for the files that stay.
    std::string what_was_left(const std::vector<char>& left) const;

    std::string folder_;
    std::vector<Input> inputs_;
    std::vector<std::string> outputs_;  // the run's, checked before it
    std::vector<std::string> made_folders_;
    std::vector<std::unique_ptr<OutputFile>> kept_;
    std::map<std::string, std::size_t> kept_at_;  // by the name each replaces
};

// Whether two paths reach one file: the same name once folders' links are followed, or
// two names (links) of one existing file.
bool same_file(const std::string& a, const std::string& b);

}  // namespace tarnwick::bench
