#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "bench/os/output_file.h"
#include "bench/os/output_file_system.h"
#include "bench/os/output_signals.h"
#include "bench/os/rename_names.h"

namespace tarnwick {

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
        output_signals::reserve(temporary.size());
        descriptor = ::mkstemp(temporary.data());
        made_errno = errno;
        if (descriptor >= 0) {
            slot = output_signals::claim(temporary);
        }
    }
    if (descriptor < 0) {
        error = std::strerror(made_errno);
        return false;
    }
    // The mode any new file gets here; a file left readable by its owner alone is not
    // what was asked for.
    if (::fchmod(descriptor, output_signals::new_file_mode()) != 0) {
        const int failure = errno;
        output_file_system::close(descriptor);
        if (::unlink(temporary.c_str()) != 0) {
            output_file_system::left_behind(temporary, "the unfinished new file of", path, errno);
        }
        output_signals::release(slot);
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

namespace {

// Writes until every byte is out, taking a write cut short by a signal up again;
// `write_some(at, size, done)` is one call of the system, `done` bytes in.
template <class WriteSome>
int write_fully(const void* bytes, std::size_t size, WriteSome write_some)
{
    const auto* at = static_cast<const char*>(bytes);
    uint64_t done = 0;
    while (size > 0) {
        const ssize_t written = write_some(at, size, done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // No byte taken and no reason given: asking again could go on for ever.
        if (written == 0) {
            return EIO;
        }
        at += written;
        size -= static_cast<std::size_t>(written);
        done += static_cast<uint64_t>(written);
    }
    return 0;
}

}  // namespace

int write_all(int descriptor, const void* bytes, std::size_t size)
{
    return write_fully(bytes, size, [descriptor](const char* at, std::size_t n, uint64_t) {
        return ::write(descriptor, at, n);
    });
}

int write_all_at(int descriptor, uint64_t offset, const void* bytes, std::size_t size)
{
    return write_fully(bytes, size,
                       [descriptor, offset](const char* at, std::size_t n, uint64_t done) {
                           return ::pwrite(descriptor, at, n, static_cast<off_t>(offset + done));
                       });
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

int remove_folder(const std::string& path)
{
    return ::rmdir(path.c_str()) == 0 ? 0 : errno;
}

void forget(int slot) noexcept
{
    output_signals::release(slot);
}

}  // namespace output_file_system

}  // namespace tarnwick
