// An RGB picture in memory, rows top-down, and the palettized bitmaps it is drawn from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarnwick::bench {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// A Windows COLORREF (0x00BBGGRR) as RGB.
constexpr Rgb from_colorref(uint32_t colorref)
{
    return Rgb{static_cast<uint8_t>(colorref & 0xFF), static_cast<uint8_t>((colorref >> 8) & 0xFF),
               static_cast<uint8_t>((colorref >> 16) & 0xFF)};
}

class Image {
public:
    Image() = default;
    Image(int32_t width, int32_t height, Rgb fill);
    // Another size, filled; the memory is kept for reuse.
    void reset(int32_t width, int32_t height, Rgb fill);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    bool contains(int64_t x, int64_t y) const
    {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }
    Rgb at(int32_t x, int32_t y) const
    {
        const uint8_t* pixel = &bytes_[offset(x, y)];
        return Rgb{pixel[0], pixel[1], pixel[2]};
    }
    void set(int32_t x, int32_t y, Rgb colour)
    {
        uint8_t* pixel = &bytes_[offset(x, y)];
        pixel[0] = colour.r;
        pixel[1] = colour.g;
        pixel[2] = colour.b;
    }
    // Mixes `colour` over the pixel by coverage 0..255.
    void blend(int32_t x, int32_t y, Rgb colour, uint8_t coverage);
    // Clipped to the picture.
    void fill(int64_t x, int64_t y, int64_t width, int64_t height, Rgb colour);
    // Every `factor`-th pixel block averaged; factor 1 gives a copy.
    Image scaled_down(int32_t factor) const;

    // Rows top-down, 3 bytes a pixel.
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    uint8_t* row(int32_t y) { return &bytes_[offset(0, y)]; }
    const uint8_t* row(int32_t y) const { return &bytes_[offset(0, y)]; }
    bool operator==(const Image&) const = default;

private:
    std::size_t offset(int32_t x, int32_t y) const
    {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                static_cast<std::size_t>(x)) *
               3;
    }

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint8_t> bytes_;
};

// A decoded device-independent bitmap, rows top-down.
struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int32_t x, int32_t y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// An uncompressed DIB as a resource holds it (info header, palette, pixel rows; no file
// header), 8-bit palettized or 24-bit (blue, green, red). Rows are stored bottom-up for a
// positive height. Empty for anything else, or when a size does not fit inside `dib`.
std::optional<Bitmap> parse_dib(std::span<const std::byte> dib);
// The bits per pixel a DIB's header gives, if it has a header.
std::optional<uint16_t> dib_depth(std::span<const std::byte> dib);

}  // namespace tarnwick::bench
