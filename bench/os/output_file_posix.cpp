#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "bench/os/output_file.h"
#include "bench/os/output_file_system.h"

namespace tarnwick {

namespace {

// The temporary files of this run, removed by the signal handler: fixed storage, as a
// handler may not allocate. More files than slots at once do not happen in a run.
constexpr std::size_t slot_count = 32;
constexpr std::size_t path_bytes = 4096;
struct Slot {
    volatile sig_atomic_t used = 0;
    std::array<char, path_bytes> path{};
};
std::array<Slot, slot_count> slots;

// Signals that end the run; a fault comes back to the handler that was there before.
constexpr std::array<int, 8> ending_signals = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                               SIGSEGV, SIGBUS,  SIGFPE, SIGABRT};
std::array<struct sigaction, ending_signals.size()> previous_actions{};
bool handlers_installed = false;

void remove_temporaries(int signal_number)
{
    for (Slot& slot : slots) {
        if (slot.used != 0) {
            ::unlink(slot.path.data());
            slot.used = 0;
        }
    }
    for (std::size_t i = 0; i < ending_signals.size(); ++i) {
        if (ending_signals[i] == signal_number) {
            ::sigaction(signal_number, &previous_actions[i], nullptr);
        }
    }
    const bool fault =
        signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE;
    if (!fault) {
        ::raise(signal_number);
    }
    // A fault happens again on return, now under the previous handler.
}

void install_handlers()
{
    if (handlers_installed) {
        return;
    }
    handlers_installed = true;
    struct sigaction action {};
    action.sa_handler = remove_temporaries;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : ending_signals) {
        sigaddset(&action.sa_mask, signal_number);
    }
    for (std::size_t i = 0; i < ending_signals.size(); ++i) {
        ::sigaction(ending_signals[i], nullptr, &previous_actions[i]);
        if (previous_actions[i].sa_handler != SIG_IGN) {
            ::sigaction(ending_signals[i], &action, nullptr);
        }
    }
}

int claim_slot(const std::string& path)
{
    if (path.size() >= path_bytes) {
        return -1;
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].used == 0) {
            std::memcpy(slots[i].path.data(), path.c_str(), path.size() + 1);
            slots[i].used = 1;
            return static_cast<int>(i);
        }
    }
    return -1;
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

bool OutputFile::open_beside(const std::string& path, std::string& error)
{
    install_handlers();
    // Hidden, beside the target, so the rename stays on one file system.
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + "." + name.substr(0, 200) + ".XXXXXX";

    // Blocked while the name is taken, so a signal between the two finds it listed.
    sigset_t block;
    sigset_t old;
    sigemptyset(&block);
    for (const int signal_number : ending_signals) {
        sigaddset(&block, signal_number);
    }
    ::sigprocmask(SIG_BLOCK, &block, &old);
    const int descriptor = ::mkstemp(temporary.data());
    const int made_errno = errno;
    if (descriptor >= 0) {
        slot_ = claim_slot(temporary);
    }
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    if (descriptor < 0) {
        error = std::strerror(made_errno);
        return false;
    }
    ::fchmod(descriptor, new_file_mode());
    stream_ = ::fdopen(descriptor, "wb");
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
