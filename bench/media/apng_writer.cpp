#include "bench/media/apng_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarnwick::bench {

namespace {

constexpr std::array<uint8_t, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Where the animation control chunk starts: after the signature and the header chunk.
constexpr uint64_t control_chunk_at = 8 + 12 + 13;

void put_u32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void put_u16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

std::vector<uint8_t> chunk_bytes(const char (&type)[5], const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(body.size() + 12);
    put_u32(bytes, static_cast<uint32_t>(body.size()));
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    const auto crc =
        crc32(crc32(0L, nullptr, 0), bytes.data() + 4, static_cast<uInt>(body.size() + 4));
    put_u32(bytes, static_cast<uint32_t>(crc));
    return bytes;
}

std::vector<uint8_t> control_body(uint32_t frames)
{
    std::vector<uint8_t> body;
    put_u32(body, frames);
    put_u32(body, 0);  // played in a loop
    return body;
}

// The byte a filter predicts from the left and upper neighbours: none, sub, up.
int predicted(std::size_t kind, int left, int up)
{
    return kind == 1 ? left : kind == 2 ? up : 0;
}

// One row filtered the way that leaves the smallest differences, as encoders usually
// choose (of the three cheap filters: the others seldom win on a panel): its filter byte,
// then the filtered bytes.
void filter_row(const uint8_t* row, const uint8_t* above, std::size_t length,
                std::vector<uint8_t>& out)
{
    constexpr std::size_t filters = 3;
    constexpr std::size_t pixel = 4;
    std::array<uint64_t, filters> cost{};
    for (std::size_t i = 0; i < length; ++i) {
        const int left = i >= pixel ? row[i - pixel] : 0;
        const int up = above != nullptr ? above[i] : 0;
        for (std::size_t kind = 0; kind < filters; ++kind) {
            const auto value = static_cast<uint8_t>(row[i] - predicted(kind, left, up));
            cost[kind] += static_cast<uint64_t>(std::abs(static_cast<int8_t>(value)));
        }
    }
    const auto best =
        static_cast<std::size_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
    out.push_back(static_cast<uint8_t>(best));
    for (std::size_t i = 0; i < length; ++i) {
        const int left = i >= pixel ? row[i - pixel] : 0;
        const int up = above != nullptr ? above[i] : 0;
        out.push_back(static_cast<uint8_t>(row[i] - predicted(best, left, up)));
    }
}

}  // namespace

struct ApngWriter::Compressor {
    z_stream stream{};
    bool started = false;
};

void ApngWriter::CompressorEnd::operator()(Compressor* compressor) const
{
    if (compressor->started) {
        deflateEnd(&compressor->stream);
    }
    delete compressor;
}

bool ApngWriter::chunk(const char (&type)[5], const std::vector<uint8_t>& body, std::string& error)
{
    const auto bytes = chunk_bytes(type, body);
    if (!file_.write(bytes.data(), bytes.size())) {
        error = file_.error();
        return false;
    }
    return true;
}

bool ApngWriter::begin(int32_t width, int32_t height, std::string& error)
{
    if (width <= 0 || height <= 0) {
        error = "an empty picture has no PNG form";
        return false;
    }
    if (!file_.write(signature.data(), signature.size())) {
        error = file_.error();
        return false;
    }
    std::vector<uint8_t> header;
    put_u32(header, static_cast<uint32_t>(width));
    put_u32(header, static_cast<uint32_t>(height));
    header.insert(header.end(),
                  {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, adaptive filters, no interlace
    shown_ = Image(width, height, Rgb{});
    return chunk("IHDR", header, error) && chunk("acTL", control_body(0), error);
}

ApngWriter::Box ApngWriter::changed_box(const Image& picture) const
{
    if (frames_ == 0) {
        return Box{0, 0, picture.width(), picture.height()};
    }
    const std::size_t stride = static_cast<std::size_t>(picture.width()) * 3;
    const uint8_t* now = picture.bytes().data();
    const uint8_t* before = shown_.bytes().data();
    int32_t top = picture.height();
    int32_t bottom = -1;
    std::size_t left = stride;
    std::size_t right = 0;
    for (int32_t y = 0; y < picture.height(); ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * stride;
        if (std::memcmp(now + row, before + row, stride) == 0) {
            continue;
        }
        top = std::min(top, y);
        bottom = y;
        std::size_t first = 0;
        while (now[row + first] == before[row + first]) {
            ++first;
        }
        std::size_t last = stride - 1;
        while (now[row + last] == before[row + last]) {
            --last;
        }
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom < 0) {
        return Box{0, 0, 1, 1};  // nothing changed: the frame only adds time
    }
    const auto x = static_cast<int32_t>(left / 3);
    return Box{x, top, static_cast<int32_t>(right / 3) + 1 - x, bottom + 1 - top};
}

bool ApngWriter::compress(const Image& picture, Box box, std::vector<uint8_t>& out,
                          std::string& error)
{
    // RGBA: after the first frame a pixel that stays as it was is left transparent, so
    // that a frame is mostly one long run of zeros, whatever its rectangle.
    const std::size_t stride = static_cast<std::size_t>(picture.width()) * 3;
    const std::size_t length = static_cast<std::size_t>(box.width) * 4;
    rgba_.resize(length * static_cast<std::size_t>(box.height));
    for (int32_t y = 0; y < box.height; ++y) {
        const std::size_t from =
            static_cast<std::size_t>(box.y + y) * stride + static_cast<std::size_t>(box.x) * 3;
        const uint8_t* now = picture.bytes().data() + from;
        const uint8_t* before = shown_.bytes().data() + from;
        uint8_t* out_pixel = rgba_.data() + static_cast<std::size_t>(y) * length;
        for (int32_t x = 0; x < box.width; ++x, now += 3, before += 3, out_pixel += 4) {
            const bool kept =
                frames_ > 0 && now[0] == before[0] && now[1] == before[1] && now[2] == before[2];
            out_pixel[0] = kept ? 0 : now[0];
            out_pixel[1] = kept ? 0 : now[1];
            out_pixel[2] = kept ? 0 : now[2];
            out_pixel[3] = kept ? 0 : 255;
        }
    }
    std::vector<uint8_t>& filtered = filtered_;
    filtered.clear();
    for (int32_t y = 0; y < box.height; ++y) {
        const uint8_t* row = rgba_.data() + static_cast<std::size_t>(y) * length;
        filter_row(row, y > 0 ? row - length : nullptr, length, filtered);
    }
    // One compressor serves every frame.
    if (!compressor_) {
        auto made = std::unique_ptr<Compressor, CompressorEnd>(new Compressor{});
        if (deflateInit(&made->stream, Z_DEFAULT_COMPRESSION) != Z_OK) {
            error = "cannot start the compressor";
            return false;
        }
        made->started = true;
        compressor_ = std::move(made);
    } else {
        deflateReset(&compressor_->stream);
    }
    z_stream* stream = &compressor_->stream;
    out.resize(deflateBound(stream, static_cast<uLong>(filtered.size())));
    stream->next_in = filtered.data();
    stream->avail_in = static_cast<uInt>(filtered.size());
    stream->next_out = out.data();
    stream->avail_out = static_cast<uInt>(out.size());
    const int result = deflate(stream, Z_FINISH);
    out.resize(stream->total_out);
    if (result != Z_STREAM_END) {
        error = "the compressor failed";
        return false;
    }
    return true;
}

bool ApngWriter::add(const Image& picture, int64_t delay_ms, std::string& error)
{
    if (picture.width() != shown_.width() || picture.height() != shown_.height() || delay_ms < 1 ||
        delay_ms > longest_delay_ms) {
        error = "a frame does not fit the animation";
        return false;
    }
    const Box box = changed_box(picture);
    std::vector<uint8_t> control;
    put_u32(control, sequence_++);
    put_u32(control, static_cast<uint32_t>(box.width));
    put_u32(control, static_cast<uint32_t>(box.height));
    put_u32(control, static_cast<uint32_t>(box.x));
    put_u32(control, static_cast<uint32_t>(box.y));
    put_u16(control, static_cast<uint16_t>(delay_ms));
    put_u16(control, 1000);
    control.push_back(0);  // leave the frame as it is for the next one
    control.push_back(frames_ == 0 ? 0
                                   : 1);  // the first replaces, later ones lay their changes over
    std::vector<uint8_t>& data = compressed_;
    if (!chunk("fcTL", control, error) || !compress(picture, box, data, error)) {
        return false;
    }
    if (frames_ == 0) {
        if (!chunk("IDAT", data, error)) {
            return false;
        }
    } else {
        std::vector<uint8_t> body;
        body.reserve(data.size() + 4);
        put_u32(body, sequence_++);
        body.insert(body.end(), data.begin(), data.end());
        if (!chunk("fdAT", body, error)) {
            return false;
        }
    }
    shown_ = picture;
    ++frames_;
    return true;
}

bool ApngWriter::end(std::string& error)
{
    if (frames_ == 0) {
        error = "an animation needs a frame";
        return false;
    }
    const auto control = chunk_bytes("acTL", control_body(frames_));
    if (!chunk("IEND", {}, error)) {
        return false;
    }
    if (!file_.write_at(control_chunk_at, control.data(), control.size())) {
        error = file_.error();
        return false;
    }
    return true;
}

}  // namespace tarnwick::bench
