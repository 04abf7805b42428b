// The bench's standard streams before a run.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tarnwick {

// Standard input or error that is closed is opened on the null device, so that no file
// the bench opens later takes its number; a closed standard output is an error (the
// trace would have nowhere to go). Writes to a reader that has gone away, or past the
// limit of a file's size, fail with an error instead of ending the process, and standard
// output is written unbuffered: the trace gathers its own blocks.
bool prepare_standard_streams(std::string& error);

// Writes all of `bytes` to the stream's file now, past its own buffer (standard output
// is unbuffered: the trace gathers its own blocks); a write cut short, also by a signal,
// is taken up again. 0, or the error number.
int write_to_stream(std::FILE* stream, const void* bytes, std::size_t size);

// Whether standard input was closed when the streams were prepared (it then reads the
// null device, which is no script).
bool standard_input_was_closed();

// A name that reaches the file standard input reads, when the system has one; else empty.
std::string standard_input_name();

// Ends the process as a filter ends when its reader has gone away (`bench ... | head`):
// by SIGPIPE, quietly, where the system has it. Returns where it has none; the caller
// then exits with status 1, quietly too.
void end_as_filter();

}  // namespace tarnwick
