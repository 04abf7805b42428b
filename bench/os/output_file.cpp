#include "bench/os/output_file.h"

#include <cerrno>
#include <cstring>

#include "bench/os/output_file_system.h"

namespace tarnwick {

namespace system = output_file_system;

void OutputFile::fail(const char* reason)
{
    if (error_.empty()) {
        error_ = reason;
    }
}

bool OutputFile::write(const void* bytes, std::size_t size)
{
    if (stream_ == nullptr || failed()) {
        return false;
    }
    errno = 0;
    if (std::fwrite(bytes, 1, size, stream_) != size) {
        fail(errno != 0 ? std::strerror(errno) : "a write failed");
        return false;
    }
    return true;
}

bool OutputFile::write_at(uint64_t offset, const void* bytes, std::size_t size)
{
    if (stream_ == nullptr || failed()) {
        return false;
    }
    if (std::fflush(stream_) != 0 || !system::seek(stream_, offset)) {
        fail(std::strerror(errno));
        return false;
    }
    const bool written = write(bytes, size);
    if (std::fflush(stream_) != 0 || !system::seek_to_end(stream_)) {
        fail(std::strerror(errno));
        return false;
    }
    return written;
}

bool OutputFile::commit(std::string& error)
{
    if (stream_ == nullptr) {
        error = "the file was not opened";
        return false;
    }
    errno = 0;
    if (!failed() && (std::fflush(stream_) != 0 || std::ferror(stream_) != 0)) {
        fail(errno != 0 ? std::strerror(errno) : "a write failed");
    }
    // The data must be on the disk before the name points at it; a full disk can show
    // only here.
    if (!failed() && !system::sync(stream_)) {
        fail(std::strerror(errno));
    }
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    if (!failed() && closed != 0) {
        fail(std::strerror(errno));
    }
    std::string reason;
    if (!failed() && !system::replace(temporary_, path_, reason)) {
        fail(reason.c_str());
    }
    if (failed()) {
        error = error_;
        system::remove(temporary_);
    }
    system::forget(slot_);
    slot_ = -1;
    temporary_.clear();
    return !failed();
}

bool OutputFile::open(const std::string& path, std::string& error)
{
    discard();
    if (path.empty()) {
        error = "no file name";
        return false;
    }
    if (const std::string unfit = unfit_output(path); !unfit.empty()) {
        error = "it " + unfit;
        return false;
    }
    return open_beside(path, error);
}

void OutputFile::discard()
{
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        system::remove(temporary_);
        temporary_.clear();
    }
    system::forget(slot_);
    slot_ = -1;
}

}  // namespace tarnwick
