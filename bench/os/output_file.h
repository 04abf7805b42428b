// A file written whole or not at all: the bytes go to a new file beside the target, which
// replaces the target only once it is complete and on the disk. Until then the target
// stays as it was, and a run that ends early, also by a signal, leaves no temporary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tarnwick {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the temporary file in the target's folder. False with `error` set (the
    // reason only; the caller names the file).
    bool open(const std::string& path, std::string& error);
    bool is_open() const { return stream_ != nullptr; }
    const std::string& path() const { return path_; }

    // Appends bytes. The first failure is kept, later writes do nothing; `commit` reports it.
    bool write(const void* bytes, std::size_t size);
    bool write(std::string_view text) { return write(text.data(), text.size()); }
    // Rewrites bytes already written at `offset`, then goes on at the end.
    bool write_at(uint64_t offset, const void* bytes, std::size_t size);
    bool failed() const { return !error_.empty(); }
    // Why the first failed write failed, or empty.
    const std::string& error() const { return error_; }
    // The open stream, for a program run with it as its standard output; its writes
    // are checked by `commit`, which finds the file as the program left it.
    std::FILE* stream() const { return stream_; }

    // Flushes, syncs and closes the file, then puts it in place of the target. False
    // with `error` set when any of it failed: the target then stays as it was.
    bool commit(std::string& error);
    // Removes the temporary file; the target stays as it was.
    void discard();

private:
    // The temporary file beside `path`, a name checked fit for it: each system's own way.
    bool open_beside(const std::string& path, std::string& error);
    void fail(const char* reason);

    std::string path_;
    std::string temporary_;
    std::FILE* stream_ = nullptr;
    std::string error_;
    int slot_ = -1;  // in the list of files removed when a signal ends the run
};

// Why `path` cannot take a file written beside it and renamed over it, as "is a folder"
// or "is not a regular file" (a device or a pipe, which the rename would replace), or
// empty when it can.
std::string unfit_output(const std::string& path);

}  // namespace tarnwick
