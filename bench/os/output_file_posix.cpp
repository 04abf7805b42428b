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

// A slot for the temporary file `pattern` will name, taken before the file is made so
// that nothing is allocated after; `used` once the file is there.
int reserve_slot(const std::string& pattern)
{
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].used == 0) {
            slots[i].path = pattern;
            return static_cast<int>(i);
        }
    }
    slots.push_back(Slot{0, pattern});
    return static_cast<int>(slots.size() - 1);
}

void release_slot(int slot) noexcept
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

bool OutputFile::open_beside(const std::string& path, std::string& error)
{
    install_handlers();
    // Hidden, beside the target, so the rename stays on one file system.
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + "." + name.substr(0, 200) + ".XXXXXX";
    std::string target = path;

    // Everything is allocated before the file is made, and the signals are held while
    // its name is taken, so that neither running out of memory nor a signal finds it
    // unlisted.
    int descriptor = -1;
    int made_errno = 0;
    int slot = -1;
    {
        const SignalHold hold;
        slot = reserve_slot(temporary);
        Slot& listed = slots[static_cast<std::size_t>(slot)];
        descriptor = ::mkstemp(listed.path.data());
        made_errno = errno;
        if (descriptor >= 0) {
            std::memcpy(temporary.data(), listed.path.data(), temporary.size());
            listed.used = 1;
        }
    }
    if (descriptor < 0) {
        error = std::strerror(made_errno);
        return false;
    }
    // The mode any new file gets here; a file left readable by its owner alone is not
    // what was asked for.
    if (::fchmod(descriptor, new_file_mode()) != 0) {
        const int failure = errno;
        output_file_system::close(descriptor);
        ::unlink(temporary.c_str());
        release_slot(slot);
        error = std::strerror(failure);
        return false;
    }
    descriptor_ = descriptor;
    slot_ = slot;
    path_ = std::move(target);
    temporary_ = std::move(temporary);
    return true;
}

namespace output_file_system {

int write_all(int descriptor, const void* bytes, std::size_t size)
{
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(descriptor, at, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int write_all_at(int descriptor, uint64_t offset, const void* bytes, std::size_t size)
{
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::pwrite(descriptor, at, size, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        at += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<uint64_t>(written);
    }
    return 0;
}

int read_at(int descriptor, uint64_t offset, void* bytes, std::size_t size, std::size_t& got)
{
    for (;;) {
        const ssize_t read = ::pread(descriptor, bytes, size, static_cast<off_t>(offset));
        if (read >= 0) {
            got = static_cast<std::size_t>(read);
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

int sync(int descriptor)
{
    while (::fsync(descriptor) != 0) {
        // A file that cannot be synced (a pipe, some special file) has nothing to sync.
        if (errno == EINVAL) {
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

int close(int descriptor)
{
    // Linux frees the descriptor before a signal can cut the close short: closing it
    // again could close another file opened meanwhile.
    if (::close(descriptor) != 0 && errno != EINTR) {
        return errno;
    }
    return 0;
}

int swap_in(const std::string& from, const std::string& to, Before& before)
{
    if (exchange_names(from.c_str(), to.c_str()) == 0) {
        before = Before::kept;
        return 0;
    }
    if (errno == ENOENT && rename_without_replacing(from.c_str(), to.c_str()) == 0) {
        before = Before::nothing;
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EEXIST) {
        return errno;
    }
    // A file system that cannot exchange two names: the target is replaced for good.
    struct stat status {};
    const bool existed = ::lstat(to.c_str(), &status) == 0;
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    before = existed ? Before::lost : Before::nothing;
    return 0;
}

int remove(const std::string& path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

void forget(int slot) noexcept
{
    release_slot(slot);
}

}  // namespace output_file_system

}  // namespace tarnwick
