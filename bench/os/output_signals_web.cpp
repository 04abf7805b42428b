// Under node the web bench runs in a worker thread (tools/web_run.js), because only the
// main thread receives signals, and this thread is busy with the run. So the run tells
// the main thread its temporary files and folders as it makes them, and its holds keep
// the main thread from ending it while a set of files goes in place; a signal then
// removes them there, and the process ends by that signal, as the native bench does.
// Run by node directly, outside a worker, and in the page, these do nothing.
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/os/crash_report.h"
#include "bench/os/output_file.h"
#include "bench/os/output_signals.h"
#include "bench/os/standard_streams.h"

// Defined in output_signals_web.js.
extern "C" {
void web_signals_hold();
void web_signals_release();
void web_signals_note(int note, const char* path);
void web_end_by_signal(const char* name);
int web_process_umask();
}

namespace {

// What the main thread is told, as tools/web_run.js reads it.
enum Note { temporary_made = 1, temporary_gone = 2, folder_made = 3, folders_kept = 4 };

std::vector<std::string> slots;
int hold_depth = 0;

}  // namespace

namespace tarnwick {

namespace crash {

// In WebAssembly a fault is a trap of the engine, which ends the run its own way
// (bench/web/engine_stop.js); and the module has no threads of its own.
void install_fault_handlers() {}

void wait_for_the_end() noexcept
{
    for (;;) {
        ::pause();
    }
}

}  // namespace crash

SignalHold::SignalHold()
{
    if (hold_depth++ == 0) {
        web_signals_hold();
    }
}

SignalHold::~SignalHold()
{
    if (--hold_depth == 0) {
        web_signals_release();
    }
}

void note_made_folder(const std::string& path)
{
    const SignalHold hold;
    web_signals_note(folder_made, path.c_str());
}

// A folder that could not be made stays listed: removing it when a signal ends the run
// finds nothing to remove.
void unnote_made_folder() noexcept {}

void forget_made_folders() noexcept
{
    const SignalHold hold;
    web_signals_note(folders_kept, "");
}

// The web bench runs no other program.
void note_child_process(long) {}

void end_as_filter()
{
    web_end_by_signal("SIGPIPE");
}

namespace output_signals {

namespace {

std::size_t free_slot() noexcept
{
    std::size_t i = 0;
    while (i < slots.size() && !slots[i].empty()) {
        ++i;
    }
    return i;
}

}  // namespace

void reserve(std::size_t size)
{
    if (free_slot() == slots.size()) {
        slots.emplace_back();
    }
    slots[free_slot()].reserve(size);
}

int claim(const std::string& path) noexcept
{
    web_signals_note(temporary_made, path.c_str());
    std::string& slot = slots[free_slot()];
    slot.assign(path);
    return static_cast<int>(&slot - slots.data());
}

void release(int slot) noexcept
{
    if (slot >= 0 && static_cast<std::size_t>(slot) < slots.size() && !slots[slot].empty()) {
        web_signals_note(temporary_gone, slots[slot].c_str());
        slots[slot].clear();
    }
}

mode_t new_file_mode()
{
    static const mode_t mode = static_cast<mode_t>(0666 & ~web_process_umask());
    return mode;
}

}  // namespace output_signals

}  // namespace tarnwick
