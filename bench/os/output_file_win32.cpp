#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "bench/os/output_file.h"
#include "bench/os/output_file_system.h"
#include "bench/os/wide_text_win32.h"

namespace tarnwick {

std::string unfit_output(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    if (path.back() == '/' || path.back() == '\\' ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0))
        return "is a folder";
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DEVICE) != 0)
        return "is not a regular file";
    return {};
}

bool OutputFile::open_beside(const std::string& path, std::string& error)
{
    // A new name beside the target, taken only if nobody has it.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string temporary =
            path + ".tmp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
        std::string target = path;
        int descriptor = -1;
        const errno_t opened =
            _wsopen_s(&descriptor, widen(temporary).c_str(),
                      _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE);
        if (opened == EEXIST) {
            continue;
        }
        if (opened != 0) {
            error = std::strerror(opened);
            return false;
        }
        descriptor_ = descriptor;
        path_ = std::move(target);
        temporary_ = std::move(temporary);
        return true;
    }
    error = "no free temporary name";
    return false;
}

// No signal handler removes the Windows bench's files and folders, nor programs it runs.
SignalHold::SignalHold() = default;
SignalHold::~SignalHold() = default;
void note_made_folder(const std::string&) {}
void unnote_made_folder() noexcept {}
void forget_made_folders() noexcept {}
void note_child_process(long) {}

namespace output_file_system {

int write_all(int descriptor, const void* bytes, std::size_t size)
{
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const unsigned part = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
        const int written = _write(descriptor, at, part);
        if (written < 0) {
            return errno;
        }
        // No byte taken and no reason given: asking again could go on for ever.
        if (written == 0) {
            return EIO;
        }
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int write_all_at(int descriptor, uint64_t offset, const void* bytes, std::size_t size)
{
    if (_lseeki64(descriptor, static_cast<long long>(offset), SEEK_SET) < 0) {
        return errno;
    }
    const int written = write_all(descriptor, bytes, size);
    if (_lseeki64(descriptor, 0, SEEK_END) < 0 && written == 0) {
        return errno;
    }
    return written;
}

int read_at(int descriptor, uint64_t offset, void* bytes, std::size_t size, std::size_t& got)
{
    if (_lseeki64(descriptor, static_cast<long long>(offset), SEEK_SET) < 0) {
        return errno;
    }
    const int read =
        _read(descriptor, bytes, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
    if (read < 0) {
        return errno;
    }
    got = static_cast<std::size_t>(read);
    return 0;
}

int sync(int descriptor)
{
    return _commit(descriptor) == 0 ? 0 : errno;
}

int close(int descriptor)
{
    return _close(descriptor) == 0 ? 0 : errno;
}

int swap_in(const std::string& from, const std::string& to, Before& before)
{
    // Two names are not exchanged here: the target is replaced for good.
    const bool existed = GetFileAttributesW(widen(to).c_str()) != INVALID_FILE_ATTRIBUTES;
    if (MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        return EACCES;
    }
    before = existed ? Before::lost : Before::nothing;
    return 0;
}

int remove(const std::string& path)
{
    return _wunlink(widen(path).c_str()) == 0 ? 0 : errno;
}

int remove_folder(const std::string& path)
{
    return _wrmdir(widen(path).c_str()) == 0 ? 0 : errno;
}

void forget(int) noexcept {}

}  // namespace output_file_system

}  // namespace tarnwick
