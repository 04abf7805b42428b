#include "bench/core/script_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tarnwick::bench {

ScriptFile::~ScriptFile()
{
    if (owned_ && buffer_.file != nullptr) {
        std::fclose(buffer_.file);
    }
}

bool ScriptFile::open(const std::string& path, std::string& error)
{
    if (path == "-") {
        buffer_.file = stdin;
        return true;
    }
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        error = std::strerror(EISDIR);
        return false;
    }
    buffer_.file = std::fopen(path.c_str(), "rb");
    if (buffer_.file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    owned_ = true;
    return true;
}

ScriptFile::Buffer::int_type ScriptFile::Buffer::underflow()
{
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    errno = 0;
    const std::size_t got = std::fread(block_.data(), 1, block_.size(), file);
    if (got == 0) {
        if (std::ferror(file) != 0) {
            throw ScriptReadError(errno != 0 ? std::strerror(errno) : "a read failed");
        }
        return traits_type::eof();
    }
    setg(block_.data(), block_.data(), block_.data() + got);
    return traits_type::to_int_type(*gptr());
}

}  // namespace tarnwick::bench
