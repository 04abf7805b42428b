// The script as the bench reads it: a file, or standard input, through C stdio.
#pragma once

#include <array>
#include <cstdio>
#include <istream>
#include <stdexcept>
#include <streambuf>
#include <string>

namespace tarnwick::bench {

// The script file could not be read on (a disk or device error); the run stops.
class ScriptReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScriptFile {
public:
    ScriptFile() : stream_(&buffer_) {}
    ~ScriptFile();
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    // "-" stands for standard input. False with `error` set to the reason.
    bool open(const std::string& path, std::string& error);
    // Reading it throws ScriptReadError (with the reason) when the file fails.
    std::istream& stream() { return stream_; }

private:
    class Buffer : public std::streambuf {
    public:
        std::FILE* file = nullptr;

    protected:
        int_type underflow() override;

    private:
        std::array<char, 64 * 1024> block_{};
    };

    Buffer buffer_;
    std::istream stream_;
    bool owned_ = false;
};

}  // namespace tarnwick::bench
