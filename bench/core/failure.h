// How the bench fails.
//
// What stops a run is thrown: a Failure (exit status 1) or a ScriptError (exit status 2),
// and caught in one place, main (Session::run while a script runs), which reports it and
// gives the exit status. The operating-system layer and the file writers return false
// with the reason instead, and their caller, who knows what was being done, throws or
// reports it. A failure's line goes through `report` (bench/os/report.h); a script's
// errors and warnings name their place instead, as "SCRIPT:LINE: ...".
#pragma once

#include <stdexcept>

#include "bench/os/report.h"

namespace tarnwick::bench {

enum ExitStatus { exit_ok = 0, exit_failure = 1, exit_script_error = 2 };

// Stops the run; reported as "tarnwick-bench: WHAT".
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A fault in the script; reported as "SCRIPT:LINE: WHAT" by the runner, which knows the line.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tarnwick::bench
