// The bench's standard streams before a run.
#pragma once

#include <string>

namespace tarnwick {

// Standard input or error that is closed is opened on the null device, so that no file
// the bench opens later takes its number; a closed standard output is an error (the
// trace would have nowhere to go). Writes to a reader that has gone away fail with an
// error instead of ending the process, and standard output is written unbuffered: the
// trace gathers its own blocks.
bool prepare_standard_streams(std::string& error);

// Ends the process as a filter ends when its reader has gone away (`bench ... | head`):
// by SIGPIPE, quietly, where the system has it. Returns where it has none; the caller
// then exits with status 1, quietly too.
void end_as_filter();

}  // namespace tarnwick
