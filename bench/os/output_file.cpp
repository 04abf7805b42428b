#include "bench/os/output_file.h"

#include <cstring>
#include <utility>

#include "bench/os/output_file_system.h"

namespace tarnwick {

namespace system = output_file_system;

namespace {

// Bytes gathered before a write: few system calls, little memory.
constexpr std::size_t block_bytes = 64 * 1024;

std::vector<LeftBehind> left;
std::size_t left_unnamed = 0;

}  // namespace

namespace output_file_system {

void left_behind(const std::string& path, const char* what, const std::string& about,
                 int error) noexcept
{
    try {
        left.push_back(
            LeftBehind{path, about.empty() ? std::string(what) : std::string(what) + " " + about,
                       std::strerror(error)});
    } catch (...) {
        ++left_unnamed;
    }
}

}  // namespace output_file_system

std::vector<LeftBehind> take_left_behind(std::size_t& unnamed)
{
    unnamed = std::exchange(left_unnamed, 0);
    return std::exchange(left, {});
}

void restore_left_behind(std::vector<LeftBehind>&& earlier, std::size_t unnamed) noexcept
{
    left_unnamed += unnamed;
    earlier.swap(left);
    // What was noted meanwhile goes after the earlier notes; should there be no room,
    // it is counted.
    for (LeftBehind& later : earlier) {
        try {
            left.push_back(std::move(later));
        } catch (...) {
            ++left_unnamed;
        }
    }
}

void remove_made_folder(const std::string& path) noexcept
{
    if (const int error = system::remove_folder(path); error != 0) {
        system::left_behind(path, "the output folder", {}, error);
    }
}

void OutputFile::fail(int error_number)
{
    if (error_.empty()) {
        error_ = error_number != 0 ? std::strerror(error_number) : "a write failed";
    }
}

bool OutputFile::write_block()
{
    if (block_used_ > 0 && !failed()) {
        if (const int error = system::write_all(descriptor_, block_.get(), block_used_);
            error != 0) {
            fail(error);
        }
    }
    block_used_ = 0;
    return !failed();
}

bool OutputFile::write(const void* bytes, std::size_t size)
{
    if (!is_open() || failed()) {
        return false;
    }
    if (block_used_ + size > block_bytes && !write_block()) {
        return false;
    }
    if (size >= block_bytes) {
        if (const int error = system::write_all(descriptor_, bytes, size); error != 0) {
            fail(error);
            return false;
        }
        return true;
    }
    std::memcpy(block_.get() + block_used_, bytes, size);
    block_used_ += size;
    return true;
}

bool OutputFile::write_at(uint64_t offset, const void* bytes, std::size_t size)
{
    if (!is_open() || !write_block()) {
        return false;
    }
    if (const int error = system::write_all_at(descriptor_, offset, bytes, size); error != 0) {
        fail(error);
        return false;
    }
    return true;
}

bool OutputFile::flush()
{
    return is_open() && write_block();
}

long long OutputFile::read_at(uint64_t offset, void* bytes, std::size_t size,
                              std::string& error) const
{
    std::size_t got = 0;
    if (const int failure = system::read_at(descriptor_, offset, bytes, size, got); failure != 0) {
        error = std::strerror(failure);
        return -1;
    }
    return static_cast<long long>(got);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      temporary_(std::move(other.temporary_)),
      kept_aside_(std::move(other.kept_aside_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      block_(std::move(other.block_)),
      block_used_(std::exchange(other.block_used_, 0)),
      error_(std::move(other.error_)),
      slot_(std::exchange(other.slot_, -1)),
      completed_(std::exchange(other.completed_, false)),
      placed_(std::exchange(other.placed_, false)),
      target_kept_(std::exchange(other.target_kept_, false)),
      target_lost_(std::exchange(other.target_lost_, false))
{
    other.temporary_.clear();
}

bool OutputFile::complete(std::string& error)
{
    if (!is_open()) {
        error = completed_ ? "the file was already complete" : "the file was not opened";
        return false;
    }
    write_block();
    // The data must be on the disk before the name points at it; a full disk can show
    // only here.
    if (!failed()) {
        if (const int failure = system::sync(descriptor_); failure != 0) {
            fail(failure);
        }
    }
    const int closed = system::close(std::exchange(descriptor_, -1));
    if (!failed() && closed != 0) {
        fail(closed);
    }
    block_.reset();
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
    if (const int failure = system::swap_in(temporary_, path_, before); failure != 0) {
        error = std::strerror(failure);
        return false;
    }
    placed_ = true;
    target_kept_ = before == system::Before::kept;
    target_lost_ = before == system::Before::lost;
    return true;
}

bool OutputFile::take_back() noexcept
{
    if (!placed_) {
        return true;
    }
    bool back = !target_lost_;
    const bool exchanged = target_kept_;
    if (target_kept_) {
        // The same exchange again: the old file to its name, the new one aside.
        system::Before before = system::Before::nothing;
        back = system::swap_in(temporary_, path_, before) == 0 && before == system::Before::kept;
    } else if (!target_lost_) {
        back = system::remove(path_) == 0;
    }
    placed_ = target_kept_ = target_lost_ = false;
    if (!back) {
        // The new file stays at the target, and what the target held stays under the
        // temporary name, to be found there: nothing more is removed.
        system::forget(slot_);
        slot_ = -1;
        if (exchanged) {
            kept_aside_.swap(temporary_);
        }
        temporary_.clear();
    }
    return back;
}

void OutputFile::settle() noexcept
{
    if (placed_ && target_kept_) {
        if (const int error = system::remove(temporary_); error != 0) {
            system::left_behind(temporary_, "the previous file of", path_, error);
        }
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
    block_ = std::make_unique<char[]>(block_bytes);
    block_used_ = 0;
    error_.clear();
    return open_beside(path, error);
}

bool OutputFile::discard() noexcept
{
    if (placed_) {
        // Put in place by a run that then failed: the target as it was, and the new
        // file, back under the temporary name, removed below.
        take_back();
    }
    completed_ = false;
    block_used_ = 0;
    if (descriptor_ >= 0) {
        system::close(std::exchange(descriptor_, -1));
    }
    const int error = temporary_.empty() ? 0 : system::remove(temporary_);
    if (error != 0) {
        system::left_behind(temporary_, "the unfinished new file of", path_, error);
    }
    const bool removed = error == 0;
    temporary_.clear();
    system::forget(slot_);
    slot_ = -1;
    return removed;
}

}  // namespace tarnwick
