// Running an outside program for the bench's media options.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// Where the program `name` would be run from (searched on PATH as the shell does: a
// regular file that may be executed), or empty.
std::optional<std::string> find_program(const std::string& name);

struct ProgramRun {
    bool exited = false;   // ran and ended by itself
    int status = 0;        // its exit status, when it exited
    std::string failure;   // why it did not run or end by itself
    std::string messages;  // what it wrote on its standard error (the first 64 KiB)
};

// Runs `arguments[0]` (a path, never searched) with `arguments` and only `environment`
// (NAME=VALUE), no shell in between, and waits for it; a signal that ends the bench ends
// it too. Its standard input reads the file open as `input` from its start and its
// standard output writes into `output` where that stands; -1 stands for the null device.
ProgramRun run_program(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment, int input, int output);

}  // namespace tarnwick
