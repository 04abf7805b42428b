// A file written whole or not at all: the bytes go to a new file beside the target, which
// replaces the target only once it is complete and on the disk. Until then the target
// stays as it was, and a run that ends early, also by a signal, leaves no temporary file.
// A run with several files completes each, then puts them all in place together
// (OutputPlace), taking back those already in place when one cannot be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&& other) noexcept;

    // Makes the temporary file in the target's folder. False with `error` set (the
    // reason only; the caller names the file).
    bool open(const std::string& path, std::string& error);
    bool is_open() const { return descriptor_ >= 0; }
    const std::string& path() const { return path_; }

    // Appends bytes, gathered into blocks. The first failure is kept, later writes do
    // nothing; `complete` reports it. A write cut short by a signal is taken up again.
    bool write(const void* bytes, std::size_t size);
    bool write(std::string_view text) { return write(text.data(), text.size()); }
    // Rewrites bytes already written at `offset`, then goes on at the end.
    bool write_at(uint64_t offset, const void* bytes, std::size_t size);
    // Writes out what is gathered, so that the file holds every byte written so far.
    bool flush();
    bool failed() const { return !error_.empty(); }
    // Why the first failed write failed, or empty.
    const std::string& error() const { return error_; }
    // The open file, for a program run with it as its standard input or output (after
    // `flush`); -1 when not open. What the program writes is checked by `complete`.
    int descriptor() const { return descriptor_; }
    // Reads back what the file holds at `offset`, also what another program wrote into
    // it: the number of bytes read, 0 at its end, -1 with `error` set on a failure.
    long long read_at(uint64_t offset, void* bytes, std::size_t size, std::string& error) const;

    // Flushes, syncs and closes the file: whole on the disk, not yet in place. False with
    // `error` set when any of it failed; the temporary file is then removed.
    bool complete(std::string& error);
    // Puts the completed file in place of the target, whose file is kept aside until
    // `settle` or `take_back`. False with `error` set: the target is then as it was.
    bool put_in_place(std::string& error);
    // Undoes `put_in_place`: the target as it was, the new file back at the temporary
    // name until `discard`. False when the target keeps the new file (the system could
    // not keep its file aside, or could not take the new one back). Allocates nothing,
    // so that running out of memory cannot stop it halfway.
    bool take_back() noexcept;
    // Where the target's previous file stays when `take_back` could not put it back.
    const std::string& kept_aside() const { return kept_aside_; }
    // After `put_in_place`: the file the target held before is dropped.
    void settle() noexcept;
    // All of the above for a file on its own.
    bool commit(std::string& error);
    // Removes the temporary file, or takes back a file put in place and not settled:
    // the target stays as it was. False when the temporary file could not be removed
    // (it stays, hidden, beside the target).
    bool discard() noexcept;

private:
    // The temporary file beside `path`, a name checked fit for it: each system's own way.
    bool open_beside(const std::string& path, std::string& error);
    void fail(int error_number);
    // Writes out the gathered block; false once a write failed.
    bool write_block();

    std::string path_;
    std::string temporary_;  // after `put_in_place`, what the target held before, if kept
    std::string kept_aside_;
    int descriptor_ = -1;
    std::unique_ptr<char[]> block_;  // bytes gathered, not yet written
    std::size_t block_used_ = 0;
    std::string error_;
    int slot_ = -1;  // in the list of files removed when a signal ends the run
    bool completed_ = false;
    bool placed_ = false;
    bool target_kept_ = false;  // placed over a file now at `temporary_`
    bool target_lost_ = false;  // placed over a file the system could not keep aside
};

// A file or folder of the run that a removal could not remove: it stays, and the run
// says so at its end.
struct LeftBehind {
    std::string path;
    std::string what;  // what it is, as "the previous file of NAME"
    std::string reason;
};
// Every removal that failed since the last call, in order; the list is then empty.
// `unnamed` gets the number of those that could not be listed (memory ran out).
std::vector<LeftBehind> take_left_behind(std::size_t& unnamed);
// Puts back what `take_left_behind` took, before what was noted since.
void restore_left_behind(std::vector<LeftBehind>&& earlier, std::size_t unnamed) noexcept;
// Removes a folder made for the outputs, now to be empty; a failure is noted.
void remove_made_folder(const std::string& path) noexcept;

// Why `path` cannot take a file written beside it and renamed over it, as "is a folder"
// or "is not a regular file" (a device or a pipe, which the rename would replace), or
// empty when it can.
std::string unfit_output(const std::string& path);

// While one lives, no signal ends the process: a set of files goes in place whole.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};

// A folder about to be made for the outputs, removed when a signal ends the run (noted
// before it is made, so that no allocation comes after); `unnote_made_folder` when it
// could not be made, `forget_made_folders` once they are to stay.
void note_made_folder(const std::string& path);
void unnote_made_folder() noexcept;
void forget_made_folders() noexcept;
// A program the bench runs and waits for (`id`; 0 when none), ended with the bench
// when a signal ends it.
void note_child_process(long id);

}  // namespace tarnwick
