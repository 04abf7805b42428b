#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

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
        const std::string temporary =
            path + ".tmp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
        int descriptor = -1;
        const errno_t opened =
            _wsopen_s(&descriptor, widen(temporary).c_str(),
                      _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE);
        if (opened == EEXIST) {
            continue;
        }
        if (opened != 0) {
            error = std::strerror(opened);
            return false;
        }
        stream_ = _fdopen(descriptor, "wb");
        if (stream_ == nullptr) {
            error = std::strerror(errno);
            _close(descriptor);
            _wunlink(widen(temporary).c_str());
            return false;
        }
        path_ = path;
        temporary_ = temporary;
        error_.clear();
        return true;
    }
    error = "no free temporary name";
    return false;
}

// No signal handler removes the Windows bench's files and folders, nor programs it runs.
SignalHold::SignalHold() = default;
SignalHold::~SignalHold() = default;
void note_made_folder(const std::string&) {}
void forget_made_folders() {}
void note_child_process(long) {}

namespace output_file_system {

bool seek(std::FILE* stream, uint64_t offset)
{
    return _fseeki64(stream, static_cast<long long>(offset), SEEK_SET) == 0;
}

bool seek_to_end(std::FILE* stream)
{
    return _fseeki64(stream, 0, SEEK_END) == 0;
}

bool sync(std::FILE* stream)
{
    return _commit(_fileno(stream)) == 0;
}

bool replace(const std::string& from, const std::string& to, std::string& error)
{
    if (MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        error = "cannot put the file in place";
        return false;
    }
    return true;
}

bool swap_in(const std::string& from, const std::string& to, Before& before, std::string& error)
{
    // Two names are not exchanged here: the target is replaced for good.
    const bool existed = GetFileAttributesW(widen(to).c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!replace(from, to, error)) {
        return false;
    }
    before = existed ? Before::lost : Before::nothing;
    return true;
}

void remove(const std::string& path)
{
    _wunlink(widen(path).c_str());
}

void forget(int) {}

}  // namespace output_file_system

}  // namespace tarnwick
