#include "bench/core/script_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "bench/core/failure.h"
#include "bench/core/trace.h"
#include "bench/os/standard_streams.h"

namespace tarnwick::bench {

ScriptFile::~ScriptFile()
{
    if (owned_ && buffer_.file != nullptr) {
        std::fclose(buffer_.file);
    }
}

namespace {

Failure cannot_read(const std::string& path, const char* reason)
{
    return Failure("cannot read the script " + shown_name(path) + ": " + reason);
}

}  // namespace

void ScriptFile::open(const std::string& path)
{
    buffer_.path = path;
    if (path == "-") {
        if (tarnwick::standard_input_was_closed()) {
            throw cannot_read(path, std::strerror(EBADF));
        }
        buffer_.file = stdin;
        return;
    }
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        throw cannot_read(path, std::strerror(EISDIR));
    }
    buffer_.file = std::fopen(path.c_str(), "rb");
    if (buffer_.file == nullptr) {
        throw cannot_read(path, std::strerror(errno));
    }
    owned_ = true;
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
            throw cannot_read(path, errno != 0 ? std::strerror(errno) : "a read failed");
        }
        return traits_type::eof();
    }
    setg(block_.data(), block_.data(), block_.data() + got);
    return traits_type::to_int_type(*gptr());
}

}  // namespace tarnwick::bench
