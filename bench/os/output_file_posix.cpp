#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "bench/os/output_file.h"
#include "bench/os/output_file_system.h"
#include "bench/os/rename_names.h"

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

void remove_temporaries(int signal_number, siginfo_t* info, void*)
{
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
    const bool fault = (signal_number == SIGSEGV || signal_number == SIGBUS ||
                        signal_number == SIGFPE || signal_number == SIGILL) &&
                       info != nullptr && info->si_code > 0;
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

int claim_slot(const std::string& path)
{
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].used == 0) {
            slots[i].path = path;
            slots[i].used = 1;
            return static_cast<int>(i);
        }
    }
    slots.push_back(Slot{1, path});
    return static_cast<int>(slots.size() - 1);
}

void release_slot(int slot)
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

}  // namespace

std::string unfit_output(const std::string& path)
{
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (path.back() == '/' || (exists && S_ISDIR(status.st_mode)))
        return "is a folder";
    if (exists && !S_ISREG(status.st_mode))
        return "is not a regular file";
    return {};
}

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

void note_made_folder(const std::string& path)
{
    const SignalHold hold;
    made_folders.resize(static_cast<std::size_t>(made_folder_count));
    made_folders.push_back(path);
    made_folder_count = static_cast<sig_atomic_t>(made_folders.size());
}

void forget_made_folders()
{
    const SignalHold hold;
    made_folder_count = 0;
}

void note_child_process(long id)
{
    const SignalHold hold;
    child_process = static_cast<pid_t>(id);
}

bool OutputFile::open_beside(const std::string& path, std::string& error)
{
    install_handlers();
    // Hidden, beside the target, so the rename stays on one file system.
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + "." + name.substr(0, 200) + ".XXXXXX";

    // Held while the name is taken, so a signal between the two finds it listed.
    int descriptor = -1;
    int made_errno = 0;
    {
        const SignalHold hold;
        descriptor = ::mkstemp(temporary.data());
        made_errno = errno;
        if (descriptor >= 0) {
            slot_ = claim_slot(temporary);
        }
    }
    if (descriptor < 0) {
        error = std::strerror(made_errno);
        return false;
    }
    ::fchmod(descriptor, new_file_mode());
    // Readable too, so that what another program wrote into it can be checked.
    stream_ = ::fdopen(descriptor, "w+b");
    if (stream_ == nullptr) {
        error = std::strerror(errno);
        ::close(descriptor);
        ::unlink(temporary.c_str());
        release_slot(slot_);
        slot_ = -1;
        return false;
    }
    path_ = path;
    temporary_ = std::move(temporary);
    error_.clear();
    return true;
}

namespace output_file_system {

bool seek(std::FILE* stream, uint64_t offset)
{
    return ::lseek(::fileno(stream), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool seek_to_end(std::FILE* stream)
{
    return ::lseek(::fileno(stream), 0, SEEK_END) >= 0;
}

bool sync(std::FILE* stream)
{
    // A file that cannot be synced (a pipe, some special file) has nothing to sync.
    return ::fsync(::fileno(stream)) == 0 || errno == EINVAL;
}

bool swap_in(const std::string& from, const std::string& to, Before& before, std::string& error)
{
    if (exchange_names(from.c_str(), to.c_str()) == 0) {
        before = Before::kept;
        return true;
    }
    if (errno == ENOENT && rename_without_replacing(from.c_str(), to.c_str()) == 0) {
        before = Before::nothing;
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EEXIST) {
        error = std::strerror(errno);
        return false;
    }
    // A file system that cannot exchange two names: the target is replaced for good.
    struct stat status {};
    const bool existed = ::lstat(to.c_str(), &status) == 0;
    if (!replace(from, to, error)) {
        return false;
    }
    before = existed ? Before::lost : Before::nothing;
    return true;
}

bool replace(const std::string& from, const std::string& to, std::string& error)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

void remove(const std::string& path)
{
    ::unlink(path.c_str());
}

void forget(int slot)
{
    release_slot(slot);
}

}  // namespace output_file_system

}  // namespace tarnwick
