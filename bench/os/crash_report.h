// What a run was doing when a fault ends it (a crash of the module or of the bench):
// noted as the run goes, where the fault's handler can read it without allocating or
// locking, and written out by that handler as the process ends: the trace's lines not
// yet written, then one line on standard error naming the gauge, the call it was in and
// the script's line.
#pragma once

#include <cstddef>

namespace tarnwick::crash {

// Makes a fault of this process end with the report: the handlers in place (signal
// handlers natively, the unhandled-exception filter on Windows). Called once a run
// starts, from the thread that runs the script, which is then the bench's own.
void prepare();
// Each system's own part of `prepare`: output_signals_posix.cpp, crash_report_win32.cpp.
void install_fault_handlers();

// The trace's whole lines gathered and not yet written, and the file descriptor they go
// to; a size of 0 once they are written.
void trace_pending(int descriptor, const char* lines, std::size_t size) noexcept;

// The script that runs (its name lives as long as the run; null once it ended) and the
// line of it now running (1-based).
void script(const char* name) noexcept;
void script_line(std::size_t line) noexcept;

// A call into the module, from its start to its return: the gauge's name as messages
// show it, what is called ("update routine") and, when `label` is given, the number
// that goes with it ("element" 3). The strings live as long as the call. Calls nest:
// the one before is the current one again when this one ends.
class ModuleCall {
public:
    ModuleCall(const char* gauge, const char* what, const char* label = nullptr,
               long number = 0) noexcept;
    ~ModuleCall();
    ModuleCall(const ModuleCall&) = delete;
    ModuleCall& operator=(const ModuleCall&) = delete;

    struct Scene {
        const char* gauge;
        const char* what;
        const char* label;
        long number;
    };

private:
    Scene previous_;
};

// Claims the end of the process for this thread: true for the first thread to claim
// it, and again for that thread. Any other (a second fault at the same time, a call the
// bench does not serve on another thread) then waits, with `wait_for_the_end`, for the
// first to end the process: one message, one removal of the temporaries.
bool claim_ending() noexcept;
[[noreturn]] void wait_for_the_end() noexcept;

// Writes the trace's pending lines, then the message for a fault (`fault`: "SIGSEGV",
// or the Windows exception). Async-signal-safe; called once, by the claiming thread.
void write_report(const char* fault) noexcept;

}  // namespace tarnwick::crash
