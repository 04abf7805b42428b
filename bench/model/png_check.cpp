#include "bench/model/png_check.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tarnwick::bench {

namespace {

bool read_exactly(std::FILE* file, unsigned char* bytes, std::size_t size)
{
    return std::fread(bytes, 1, size, file) == size;
}

uint32_t big_endian(const unsigned char* bytes)
{
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
           uint32_t{bytes[3]};
}

}  // namespace

bool is_whole_png(std::FILE* file, std::string& reason)
{
    static constexpr std::array<unsigned char, 8> signature = {0x89, 'P',  'N',  'G',
                                                               '\r', '\n', 0x1A, '\n'};
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    std::array<unsigned char, 8> start{};
    if (!read_exactly(file, start.data(), start.size()) || start != signature) {
        reason = "not a PNG picture";
        return false;
    }
    bool header = false;
    bool data = false;
    std::array<unsigned char, 64 * 1024> block{};
    for (;;) {
        std::array<unsigned char, 8> head{};
        if (!read_exactly(file, head.data(), head.size())) {
            reason = "a PNG picture cut off";
            return false;
        }
        uint32_t left = big_endian(head.data());
        const std::string type(reinterpret_cast<const char*>(head.data() + 4), 4);
        if (left > 0x7FFFFFFFu || (!header && type != "IHDR")) {
            reason = "a damaged PNG picture";
            return false;
        }
        uLong crc = crc32(0, head.data() + 4, 4);
        while (left > 0) {
            const auto size = static_cast<std::size_t>(std::min<uint32_t>(left, block.size()));
            if (!read_exactly(file, block.data(), size)) {
                reason = "a PNG picture cut off";
                return false;
            }
            crc = crc32(crc, block.data(), static_cast<uInt>(size));
            left -= static_cast<uint32_t>(size);
        }
        std::array<unsigned char, 4> stored{};
        if (!read_exactly(file, stored.data(), stored.size())) {
            reason = "a PNG picture cut off";
            return false;
        }
        if (big_endian(stored.data()) != static_cast<uint32_t>(crc)) {
            reason = "a damaged PNG picture";
            return false;
        }
        header = true;
        data = data || type == "IDAT";
        if (type == "IEND") {
            break;
        }
    }
    if (!data || std::fgetc(file) != EOF) {
        reason = "a damaged PNG picture";
        return false;
    }
    return true;
}

}  // namespace tarnwick::bench
