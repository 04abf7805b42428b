// The script as the bench reads it: a file, or standard input, through C stdio.
#pragma once

#include <array>
#include <cstdio>
#include <istream>
#include <streambuf>
#include <string>

namespace tarnwick::bench {

class ScriptFile {
public:
    ScriptFile() : stream_(&buffer_) {}
    ~ScriptFile();
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    // "-" stands for standard input. Throws Failure when the file cannot be opened.
    void open(const std::string& path);
    // Reading it throws Failure when the file fails (a disk or device error).
    std::istream& stream() { return stream_; }

private:
    class Buffer : public std::streambuf {
    public:
        std::FILE* file = nullptr;
        std::string path;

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
