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

    // Held while the name is taken, so a signal between the two finds it listed.
    int descriptor = -1;
    int made_errno = 0;
    {
        const SignalHold hold;
        descriptor = ::mkstemp(temporary.data());
        made_errno = errno;
        if (descriptor >= 0) {
            slot_ = output_signals::claim(temporary);
        }
    }
    if (descriptor < 0) {
        error = std::strerror(made_errno);
        return false;
    }
    ::fchmod(descriptor, output_signals::new_file_mode());
    // Readable too, so that what another program wrote into it can be checked.
    stream_ = ::fdopen(descriptor, "w+b");
    if (stream_ == nullptr) {
        error = std::strerror(errno);
        ::close(descriptor);
        ::unlink(temporary.c_str());
        output_signals::release(slot_);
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
    output_signals::release(slot);
}

}  // namespace output_file_system

}  // namespace tarnwick
