#include "bench/model/png_check.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tarnwick::bench {

namespace {

// Reads the file from its start, block by block.
class Reader {
public:
    explicit Reader(const OutputFile& file) : file_(file) {}
    // False when the file ends first, or cannot be read (`error` then says why).
    bool read_exactly(unsigned char* bytes, std::size_t size)
    {
        while (size > 0) {
            const long long got = file_.read_at(offset_, bytes, size, error);
            if (got <= 0) {
                return false;
            }
            offset_ += static_cast<uint64_t>(got);
            bytes += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }
    bool at_end()
    {
        unsigned char byte = 0;
        return file_.read_at(offset_, &byte, 1, error) == 0;
    }
    std::string error;

private:
    const OutputFile& file_;
    uint64_t offset_ = 0;
};

uint32_t big_endian(const unsigned char* bytes)
{
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
           uint32_t{bytes[3]};
}

// The chunks from the signature to the end chunk, and nothing after.
bool check_chunks(Reader& reader, const std::array<unsigned char, 8>& signature,
                  std::string& reason)
{
    std::array<unsigned char, 8> start{};
    if (!reader.read_exactly(start.data(), start.size()) || start != signature) {
        reason = "not a PNG picture";
        return false;
    }
    bool header = false;
    bool data = false;
    std::array<unsigned char, 64 * 1024> block{};
    for (;;) {
        std::array<unsigned char, 8> head{};
        if (!reader.read_exactly(head.data(), head.size())) {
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
            if (!reader.read_exactly(block.data(), size)) {
                reason = "a PNG picture cut off";
                return false;
            }
            crc = crc32(crc, block.data(), static_cast<uInt>(size));
            left -= static_cast<uint32_t>(size);
        }
        std::array<unsigned char, 4> stored{};
        if (!reader.read_exactly(stored.data(), stored.size())) {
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
    if (!data || !reader.at_end()) {
        reason = "a damaged PNG picture";
        return false;
    }
    return true;
}

}  // namespace

bool is_whole_png(const OutputFile& file, std::string& reason)
{
    static constexpr std::array<unsigned char, 8> signature = {0x89, 'P',  'N',  'G',
                                                               '\r', '\n', 0x1A, '\n'};
    Reader reader(file);
    if (!check_chunks(reader, signature, reason)) {
        if (!reader.error.empty()) {
            reason = "a picture that cannot be read back: " + reader.error;
        }
        return false;
    }
    return true;
}

}  // namespace tarnwick::bench
