// Drawing a gauge's one-line texts with an outline font through FreeType.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "bench/media/image.h"

namespace tarnwick::bench {

struct TextBox {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
};

class TextRenderer {
public:
    // Loads the font file; `ok()` says whether that worked, `error()` why not.
    explicit TextRenderer(const std::string& font_path);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    bool ok() const { return face_ != nullptr; }
    // Why the font could not be loaded, or why the first text that failed was not drawn.
    const std::string& error() const { return error_; }

    // Draws `text` anti-aliased in `colour` on one line, clipped to `box`, placed as the
    // Windows draw-text flags say (centred across and down with DT_CENTER, DT_VCENTER;
    // else at the left and top). The size is chosen from the box alone: the largest at which `max_chars`
    // digits fit its width and a digit fills most of its height, so a text keeps its
    // size as it changes. False, with `error()` set, when FreeType failed: the text is
    // then not drawn whole, and the picture is wrong.
    bool draw(Image& image, const TextBox& box, std::string_view text, std::size_t max_chars,
              Rgb colour, uint32_t draw_text_flags);

private:
    struct Metrics {
        int64_t digit_height = 0;   // ink height of "8", pixels
        int64_t digit_advance = 0;  // advance of "8", pixels
    };
    // The face set to `pixel_size` and measured; FreeType's error, or 0.
    int measure(uint32_t pixel_size, Metrics& metrics);
    int size_for(const TextBox& box, std::size_t max_chars, uint32_t& size);
    // Places and draws the glyphs; FreeType's error, or 0.
    int draw_glyphs(Image& image, const TextBox& box, std::string_view text, Rgb colour,
                    uint32_t draw_text_flags, const Metrics& metrics);

    // FreeType's memory, taken once (text_renderer.cpp).
    class Memory;
    std::unique_ptr<Memory> memory_;
    std::map<std::tuple<int64_t, int64_t, std::size_t>, uint32_t> sizes_;
    void* library_ = nullptr;  // FT_Library
    void* face_ = nullptr;     // FT_Face
    std::string error_;
};

}  // namespace tarnwick::bench
