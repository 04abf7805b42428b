// The bench's standard streams before a run.
#pragma once

#include <string>

namespace tarnwick {

// Standard input or error that is closed is opened on the null device, so that no file
// the bench opens later takes its number; a closed standard output is an error (the
// trace would have nowhere to go). Writes to a reader that has gone away, or past the
// limit of a file's size, fail with an error instead of ending the process, and standard
// output is written unbuffered: the trace gathers its own blocks.
bool prepare_standard_streams(std::string& error);

// Whether standard input was closed when the streams were prepared (it then reads the
// null device, which is no script).
bool standard_input_was_closed();

// A name that reaches the file standard input reads, when the system has one; else empty.
std::string standard_input_name();

}  // namespace tarnwick
