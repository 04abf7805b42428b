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

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      temporary_(std::move(other.temporary_)),
      stream_(other.stream_),
      error_(std::move(other.error_)),
      slot_(other.slot_),
      completed_(other.completed_),
      placed_(other.placed_),
      target_kept_(other.target_kept_),
      target_lost_(other.target_lost_)
{
    other.temporary_.clear();
    other.stream_ = nullptr;
    other.slot_ = -1;
    other.completed_ = other.placed_ = other.target_kept_ = other.target_lost_ = false;
}

bool OutputFile::complete(std::string& error)
{
    if (stream_ == nullptr) {
        error = completed_ ? "the file was already complete" : "the file was not opened";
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
    if (failed()) {
        error = error_;
        discard();
        return false;
    }
    completed_ = true;
    return true;
}

bool OutputFile::put_in_place(std::string& error)
{
    if (!completed_ || placed_) {
        error = "the file is not complete";
        return false;
    }
    system::Before before = system::Before::nothing;
    if (!system::swap_in(temporary_, path_, before, error)) {
        return false;
    }
    placed_ = true;
    target_kept_ = before == system::Before::kept;
    target_lost_ = before == system::Before::lost;
    return true;
}

bool OutputFile::take_back()
{
    if (!placed_) {
        return true;
    }
    if (target_lost_) {
        return false;
    }
    bool back = true;
    if (target_kept_) {
        // The same exchange again: the old file to its name, the new one aside.
        system::Before before = system::Before::nothing;
        std::string ignored;
        back =
            system::swap_in(temporary_, path_, before, ignored) && before == system::Before::kept;
    } else {
        system::remove(path_);
    }
    placed_ = target_kept_ = false;
    if (!back) {
        // The file the target held stays under the temporary name, to be found there.
        system::forget(slot_);
        slot_ = -1;
        temporary_.clear();
    }
    discard();
    return back;
}

void OutputFile::settle()
{
    if (placed_ && target_kept_) {
        system::remove(temporary_);
    }
    placed_ = target_kept_ = target_lost_ = completed_ = false;
    temporary_.clear();
    system::forget(slot_);
    slot_ = -1;
}

bool OutputFile::commit(std::string& error)
{
    if (!complete(error)) {
        return false;
    }
    const SignalHold hold;
    if (!put_in_place(error)) {
        discard();
        return false;
    }
    settle();
    return true;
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
    if (placed_) {
        settle();
        return;
    }
    completed_ = false;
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
