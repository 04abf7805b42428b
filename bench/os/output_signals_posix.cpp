// A run's temporary files and the folders made for them, removed by a signal handler
// when a signal ends the run; the bench then ends by that signal. And the end of a
// filter whose reader went away: by SIGPIPE.
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <string>
#include <vector>

#include "bench/os/crash_report.h"
#include "bench/os/output_file.h"
#include "bench/os/output_signals.h"
#include "bench/os/standard_streams.h"

namespace tarnwick {

namespace {

// The temporary files of this run and the folders made for them, removed by the signal
// handler. A handler may not allocate: the lists grow only while the signals are held,
// and the handler only reads them.
struct Slot {
    volatile sig_atomic_t used = 0;
    std::string path;
};
std::vector<Slot> slots;
std::vector<std::string> made_folders;
volatile sig_atomic_t made_folder_count = 0;
// A program the bench runs (gnuplot), ended with the bench.
volatile pid_t child_process = 0;

// Whether the signal, left to its default, ends the process. A broken pipe and a file
// too large are not signals here: they are ignored, so the write fails with its reason.
bool ends_the_process(int signal_number)
{
    switch (signal_number) {
    case SIGKILL:
    case SIGSTOP:
    case SIGCHLD:
    case SIGCONT:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGURG:
    case SIGWINCH:
    case SIGPIPE:
    case SIGXFSZ:
        return false;
    default:
        return true;
    }
}

sigset_t ending_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
        if (ends_the_process(signal_number)) {
            sigaddset(&set, signal_number);
        }
    }
    return set;
}

std::array<struct sigaction, NSIG> previous_actions{};
bool handlers_installed = false;

const char* fault_name(int signal_number)
{
    switch (signal_number) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    default:
        return "SIGFPE";
    }
}

void remove_temporaries(int signal_number, siginfo_t* info, void*)
{
    // A fault of the program itself: one sent from outside (a user's kill) has no code.
    const bool fault = (signal_number == SIGSEGV || signal_number == SIGBUS ||
                        signal_number == SIGFPE || signal_number == SIGILL) &&
                       info != nullptr && info->si_code > 0;
    // Two threads ending the bench at once (a module's thread and the panel's call):
    // the second waits for the first to end it.
    if (!crash::claim_ending()) {
        crash::wait_for_the_end();
    }
    if (fault) {
        crash::write_report(fault_name(signal_number));
    }
    if (child_process > 0) {
        ::kill(child_process, SIGKILL);
    }
    for (Slot& slot : slots) {
        if (slot.used != 0) {
            ::unlink(slot.path.c_str());
            slot.used = 0;
        }
    }
    for (sig_atomic_t i = made_folder_count; i > 0; --i) {
        ::rmdir(made_folders[static_cast<std::size_t>(i - 1)].c_str());
    }
    made_folder_count = 0;
    // A fault of the program itself happens again on return, under the handler that was
    // there before (the system's, or a sanitizer's). The same signal sent from outside
    // (a user's kill) ends the bench like any other.
    if (fault) {
        ::sigaction(signal_number, &previous_actions[static_cast<std::size_t>(signal_number)],
                    nullptr);
        return;
    }
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    ::sigaction(signal_number, &by_default, nullptr);
    ::raise(signal_number);
}

void install_handlers()
{
    if (handlers_installed) {
        return;
    }
    handlers_installed = true;
    struct sigaction action {};
    action.sa_sigaction = remove_temporaries;
    action.sa_flags = SA_SIGINFO;
    action.sa_mask = ending_set();
    for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
        auto& previous = previous_actions[static_cast<std::size_t>(signal_number)];
        // Some numbers are the C library's own, and refused; one ignored stays ignored.
        if (ends_the_process(signal_number) &&
            ::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            ::sigaction(signal_number, &action, nullptr);
        }
    }
}

// Held while the lists change, so that the handler finds them whole.
int hold_depth = 0;
sigset_t held_from;

}  // namespace

SignalHold::SignalHold()
{
    install_handlers();
    if (hold_depth++ == 0) {
        const sigset_t ending = ending_set();
        ::sigprocmask(SIG_BLOCK, &ending, &held_from);
    }
}

SignalHold::~SignalHold()
{
    if (--hold_depth == 0) {
        ::sigprocmask(SIG_SETMASK, &held_from, nullptr);
    }
}

namespace crash {

void install_fault_handlers()
{
    install_handlers();
}

void wait_for_the_end() noexcept
{
    for (;;) {
        ::pause();
    }
}

}  // namespace crash

void note_made_folder(const std::string& path)
{
    const SignalHold hold;
    made_folders.resize(static_cast<std::size_t>(made_folder_count));
    made_folders.push_back(path);
    made_folder_count = static_cast<sig_atomic_t>(made_folders.size());
}

void unnote_made_folder() noexcept
{
    const SignalHold hold;
    if (made_folder_count > 0) {
        made_folder_count = made_folder_count - 1;
    }
}

void forget_made_folders() noexcept
{
    const SignalHold hold;
    made_folder_count = 0;
}

void note_child_process(long id)
{
    const SignalHold hold;
    child_process = static_cast<pid_t>(id);
}

void end_as_filter()
{
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    ::pthread_sigmask(SIG_UNBLOCK, &pipe_signal, nullptr);
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
}

namespace output_signals {

namespace {

// The first slot free, or the number of slots when none is.
std::size_t free_slot() noexcept
{
    std::size_t i = 0;
    while (i < slots.size() && slots[i].used != 0) {
        ++i;
    }
    return i;
}

}  // namespace

void reserve(std::size_t size)
{
    if (free_slot() == slots.size()) {
        slots.push_back(Slot{});
    }
    slots[free_slot()].path.reserve(size);
}

int claim(const std::string& path) noexcept
{
    // The room `reserve` made: the name fits, nothing is allocated.
    Slot& slot = slots[free_slot()];
    slot.path.assign(path);
    slot.used = 1;
    return static_cast<int>(&slot - slots.data());
}

void release(int slot) noexcept
{
    if (slot >= 0) {
        slots[static_cast<std::size_t>(slot)].used = 0;
    }
}

// The permissions a new file gets from this process: read and write as the umask allows.
mode_t new_file_mode()
{
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

}  // namespace output_signals

}  // namespace tarnwick
