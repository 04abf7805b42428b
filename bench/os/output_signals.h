// How a run's temporary files are removed when a signal ends the run, each system's
// own way: signal handlers natively (output_signals_posix.cpp); under node, the main
// thread that the web bench's worker thread tells them to (output_signals_web.cpp).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace tarnwick::output_signals {

// Makes room to list a temporary file whose name has `size` bytes, so that `claim`
// allocates nothing; called in a SignalHold, before the file is made.
void reserve(std::size_t size);
// Lists a temporary file to be removed if a signal ends the run; called in the same
// SignalHold, right after the file is made. Returns its slot.
int claim(const std::string& path) noexcept;
// The file at `slot` is gone or kept: no longer removed (a negative slot is none).
void release(int slot) noexcept;
// The permissions of a new file: read and write as the process's umask allows.
mode_t new_file_mode();

}  // namespace tarnwick::output_signals
