#include "bench/media/image.h"
#include "bench/core/little_endian.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tarnwick::bench {

Image::Image(int32_t width, int32_t height, Rgb fill_colour)
{
    reset(width, height, fill_colour);
}

void Image::reset(int32_t width, int32_t height, Rgb fill_colour)
{
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    bytes_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
    if (bytes_.size() < bytes_.capacity() / 2) {
        bytes_.shrink_to_fit();
    }
    fill(0, 0, width_, height_, fill_colour);
}

void Image::blend(int32_t x, int32_t y, Rgb colour, uint8_t coverage)
{
    const Rgb under = at(x, y);
    const auto mix = [coverage](uint8_t below, uint8_t above) {
        return static_cast<uint8_t>((above * coverage + below * (255 - coverage) + 127) / 255);
    };
    set(x, y, Rgb{mix(under.r, colour.r), mix(under.g, colour.g), mix(under.b, colour.b)});
}

void Image::fill(int64_t x, int64_t y, int64_t width, int64_t height, Rgb colour)
{
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(x + width, width_);
    const int64_t bottom = std::min<int64_t>(y + height, height_);
    if (left >= right || top >= bottom) {
        return;
    }
    // The first row pixel by pixel, the others copied from it.
    const auto bytes = static_cast<std::size_t>(right - left) * 3;
    uint8_t* first = &bytes_[offset(static_cast<int32_t>(left), static_cast<int32_t>(top))];
    for (std::size_t at = 0; at < bytes; at += 3) {
        first[at] = colour.r;
        first[at + 1] = colour.g;
        first[at + 2] = colour.b;
    }
    for (int64_t line = top + 1; line < bottom; ++line) {
        std::memcpy(&bytes_[offset(static_cast<int32_t>(left), static_cast<int32_t>(line))], first,
                    bytes);
    }
}

Image Image::scaled_down(int32_t factor) const
{
    if (factor <= 1) {
        return *this;
    }
    Image out((width_ + factor - 1) / factor, (height_ + factor - 1) / factor, Rgb{});
    for (int32_t y = 0; y < out.height_; ++y) {
        for (int32_t x = 0; x < out.width_; ++x) {
            unsigned sum[3] = {0, 0, 0};
            unsigned count = 0;
            for (int32_t dy = 0; dy < factor && y * factor + dy < height_; ++dy) {
                for (int32_t dx = 0; dx < factor && x * factor + dx < width_; ++dx) {
                    const Rgb pixel = at(x * factor + dx, y * factor + dy);
                    sum[0] += pixel.r;
                    sum[1] += pixel.g;
                    sum[2] += pixel.b;
                    ++count;
                }
            }
            out.set(x, y,
                    Rgb{static_cast<uint8_t>((sum[0] + count / 2) / count),
                        static_cast<uint8_t>((sum[1] + count / 2) / count),
                        static_cast<uint8_t>((sum[2] + count / 2) / count)});
        }
    }
    return out;
}

namespace {

constexpr uint32_t info_header_size = 40;
constexpr uint32_t uncompressed = 0;
// Far beyond any gauge picture; keeps a corrupt header from asking for gigabytes.
constexpr int64_t max_side = 16384;

}  // namespace

std::optional<uint16_t> dib_depth(std::span<const std::byte> dib)
{
    if (dib.size() < info_header_size) {
        return std::nullopt;
    }
    return read_u16(dib, 14);
}

std::optional<Bitmap> parse_dib(std::span<const std::byte> dib)
{
    if (dib.size() < info_header_size) {
        return std::nullopt;
    }
    const uint32_t header_size = read_u32(dib, 0);
    const auto width = static_cast<int32_t>(read_u32(dib, 4));
    const auto stored_height = static_cast<int32_t>(read_u32(dib, 8));
    const uint16_t bits = read_u16(dib, 14);
    const uint32_t compression = read_u32(dib, 16);
    uint32_t colours = read_u32(dib, 32);
    if (header_size < info_header_size || header_size > dib.size() || (bits != 8 && bits != 24) ||
        compression != uncompressed) {
        return std::nullopt;
    }
    const int64_t height = std::abs(static_cast<int64_t>(stored_height));
    if (width <= 0 || height == 0 || width > max_side || height > max_side || colours > 256) {
        return std::nullopt;
    }
    // An 8-bit bitmap's palette is all 256 colours unless it says fewer; a 24-bit one
    // holds its colours in its pixels, and a palette, if any, only as a hint.
    if (colours == 0 && bits == 8) {
        colours = 256;
    }
    const std::size_t palette_at = header_size;
    const std::size_t pixels_at = palette_at + std::size_t{colours} * 4;
    const std::size_t bytes_per_pixel = bits / 8;
    const std::size_t stride = (static_cast<std::size_t>(width) * bytes_per_pixel + 3) / 4 * 4;
    if (pixels_at > dib.size() ||
        stride * static_cast<std::size_t>(height) > dib.size() - pixels_at) {
        return std::nullopt;
    }

    std::vector<Rgb> palette(256);  // indices past the palette read black
    for (uint32_t i = 0; i < colours; ++i) {
        const std::size_t at = palette_at + std::size_t{i} * 4;  // blue, green, red, reserved
        palette[i] = Rgb{static_cast<uint8_t>(dib[at + 2]), static_cast<uint8_t>(dib[at + 1]),
                         static_cast<uint8_t>(dib[at])};
    }
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = static_cast<int32_t>(height);
    bitmap.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const bool bottom_up = stored_height > 0;
    for (int64_t row = 0; row < height; ++row) {
        const int64_t stored_row = bottom_up ? height - 1 - row : row;
        const std::size_t source = pixels_at + static_cast<std::size_t>(stored_row) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const std::size_t at = source + static_cast<std::size_t>(x) * bytes_per_pixel;
            bitmap.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)] =
                bits == 8
                    ? palette[static_cast<uint8_t>(dib[at])]
                    : Rgb{static_cast<uint8_t>(dib[at + 2]), static_cast<uint8_t>(dib[at + 1]),
                          static_cast<uint8_t>(dib[at])};  // blue, green, red
        }
    }
    return bitmap;
}

}  // namespace tarnwick::bench
