#include "bench/media/text_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "module/host_interface.h"

namespace tarnwick::bench {

namespace {

FT_Library as_library(void* library)
{
    return static_cast<FT_Library>(library);
}
FT_Face as_face(void* face)
{
    return static_cast<FT_Face>(face);
}

// How much of the box a digit may fill: room above and below, as on an instrument.
constexpr double height_share = 0.72;
constexpr double width_share = 0.94;

int64_t pixels(FT_Pos value_26_6)
{
    return (value_26_6 + 32) >> 6;
}

// FreeType's messages, made from its own list as fterrors.h shows.
struct FreetypeMessage {
    int code;
    const char* text;
};
// clang-format off
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}}
constexpr FreetypeMessage freetype_messages[] =
#include FT_ERRORS_H
;
// clang-format on

// FreeType's message for its error, with its number.
std::string freetype_error(FT_Error error)
{
    char number[16];
    std::snprintf(number, sizeof number, "0x%02X", static_cast<unsigned>(error));
    for (const FreetypeMessage& message : freetype_messages) {
        if (message.text != nullptr && message.code == error) {
            return std::string(message.text) + " (FreeType error " + number + ")";
        }
    }
    return std::string("FreeType error ") + number;
}

}  // namespace

// FreeType's memory: one block taken from the C library when the renderer is made, before
// the run writes anything, and handed out in power-of-two pieces that go back to a list
// of their size when freed. FreeType never asks the C library for memory during the run,
// so a run that runs out of memory fails in the bench's own code, which says so in one
// line; FreeType itself does not survive every allocation that fails. Its pattern (a
// face, a size, a glyph slot and its bitmap, loaded and freed again and again) needs a
// small part of the block.
class TextRenderer::Memory {
public:
    static constexpr std::size_t block_bytes = 16 * 1024 * 1024;

    Memory() : block_(static_cast<std::byte*>(std::malloc(block_bytes))) {}
    ~Memory() { std::free(block_); }
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    bool ok() const { return block_ != nullptr; }
    FT_Memory freetype() { return &memory_; }

private:
    // Each piece starts with its size class, on a whole alignment unit.
    static constexpr std::size_t header_bytes = alignof(std::max_align_t);
    static constexpr std::size_t smallest_class = 5;  // 32 bytes
    static constexpr std::size_t classes = 32;

    static std::size_t class_of(std::size_t bytes)
    {
        std::size_t size_class = smallest_class;
        while ((std::size_t{1} << size_class) < bytes + header_bytes) {
            ++size_class;
        }
        return size_class;
    }

    void* allocate(std::size_t bytes)
    {
        const std::size_t size_class = class_of(bytes);
        const std::size_t piece = std::size_t{1} << size_class;
        std::byte* at = nullptr;
        if (size_class >= classes || piece > block_bytes) {
            return nullptr;
        }
        if (free_[size_class] != nullptr) {
            at = free_[size_class];
            std::memcpy(&free_[size_class], at + header_bytes, sizeof(std::byte*));
        } else if (block_bytes - used_ >= piece) {
            at = block_ + used_;
            used_ += piece;
        } else {
            return nullptr;
        }
        std::memcpy(at, &size_class, sizeof size_class);
        return at + header_bytes;
    }

    void release(void* piece)
    {
        if (piece == nullptr) {
            return;
        }
        std::byte* at = static_cast<std::byte*>(piece) - header_bytes;
        std::size_t size_class = 0;
        std::memcpy(&size_class, at, sizeof size_class);
        std::memcpy(at + header_bytes, &free_[size_class], sizeof(std::byte*));
        free_[size_class] = at;
    }

    void* resize(void* piece, std::size_t old_bytes, std::size_t bytes)
    {
        if (piece != nullptr) {
            std::size_t size_class = 0;
            std::memcpy(&size_class, static_cast<std::byte*>(piece) - header_bytes,
                        sizeof size_class);
            if (class_of(bytes) <= size_class) {
                return piece;
            }
        }
        void* grown = allocate(bytes);
        if (grown != nullptr && piece != nullptr) {
            std::memcpy(grown, piece, std::min(old_bytes, bytes));
            release(piece);
        }
        return grown;
    }

    static Memory& of(FT_Memory memory) { return *static_cast<Memory*>(memory->user); }

    std::byte* block_;
    std::size_t used_ = 0;
    std::byte* free_[classes] = {};
    FT_MemoryRec_ memory_{
        this,
        [](FT_Memory memory, long bytes) {
            return of(memory).allocate(static_cast<std::size_t>(bytes));
        },
        [](FT_Memory memory, void* piece) { of(memory).release(piece); },
        [](FT_Memory memory, long old_bytes, long bytes, void* piece) {
            return of(memory).resize(piece, static_cast<std::size_t>(old_bytes),
                                     static_cast<std::size_t>(bytes));
        },
    };
};

TextRenderer::TextRenderer(const std::string& font_path) : memory_(std::make_unique<Memory>())
{
    if (!memory_->ok()) {
        throw std::bad_alloc();
    }
    FT_Library library = nullptr;
    if (const FT_Error failed = FT_New_Library(memory_->freetype(), &library); failed != 0) {
        error_ = "cannot start FreeType: " + freetype_error(failed);
        return;
    }
    FT_Add_Default_Modules(library);
    library_ = library;
    FT_Face face = nullptr;
    if (const FT_Error failed = FT_New_Face(library, font_path.c_str(), 0, &face); failed != 0) {
        error_ = "cannot read the font " + font_path + ": " + freetype_error(failed);
        return;
    }
    face_ = face;
}

TextRenderer::~TextRenderer()
{
    if (face_ != nullptr) {
        FT_Done_Face(as_face(face_));
    }
    if (library_ != nullptr) {
        FT_Done_Library(as_library(library_));
    }
}

int TextRenderer::measure(uint32_t pixel_size, Metrics& metrics)
{
    FT_Face face = as_face(face_);
    if (const FT_Error failed = FT_Set_Pixel_Sizes(face, 0, pixel_size); failed != 0) {
        return failed;
    }
    if (const FT_Error failed = FT_Load_Char(face, '8', FT_LOAD_DEFAULT); failed != 0) {
        return failed;
    }
    metrics.digit_height = pixels(face->glyph->metrics.height);
    metrics.digit_advance = pixels(face->glyph->advance.x);
    return 0;
}

int TextRenderer::size_for(const TextBox& box, std::size_t max_chars, uint32_t& size)
{
    const auto key = std::make_tuple(box.width, box.height, max_chars);
    if (const auto found = sizes_.find(key); found != sizes_.end()) {
        size = found->second;
        return 0;
    }
    const double tallest = static_cast<double>(box.height) * height_share;
    const double widest = static_cast<double>(box.width) * width_share;
    const auto chars = static_cast<int64_t>(std::max<std::size_t>(max_chars, 1));
    uint32_t chosen = 1;
    // Sizes grow monotonically in both measures, so the first that overflows ends it.
    for (uint32_t tried = 1; tried <= 1024; ++tried) {
        Metrics metrics;
        if (const int failed = measure(tried, metrics); failed != 0) {
            return failed;
        }
        if (static_cast<double>(metrics.digit_height) > tallest ||
            static_cast<double>(metrics.digit_advance * chars) > widest) {
            break;
        }
        chosen = tried;
    }
    sizes_[key] = chosen;
    size = chosen;
    return 0;
}

bool TextRenderer::draw(Image& image, const TextBox& box, std::string_view text,
                        std::size_t max_chars, Rgb colour, uint32_t draw_text_flags)
{
    if (!ok() || text.empty() || box.width <= 0 || box.height <= 0) {
        return ok();
    }
    uint32_t size = 0;
    Metrics metrics;
    int failed = size_for(box, max_chars, size);
    if (failed == 0) {
        failed = measure(size, metrics);
    }
    if (failed == 0) {
        failed = draw_glyphs(image, box, text, colour, draw_text_flags, metrics);
    }
    if (failed != 0) {
        if (error_.empty()) {
            error_ =
                "cannot draw the text \"" + std::string(text) + "\": " + freetype_error(failed);
        }
        return false;
    }
    return true;
}

int TextRenderer::draw_glyphs(Image& image, const TextBox& box, std::string_view text, Rgb colour,
                              uint32_t draw_text_flags, const Metrics& metrics)
{
    FT_Face face = as_face(face_);
    // Each byte is a character of its own (the module writes plain ASCII figures).
    std::vector<FT_UInt> glyphs;
    int64_t advance = 0;
    for (const char c : text) {
        const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<unsigned char>(c));
        glyphs.push_back(glyph);
        if (const FT_Error failed = FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT); failed != 0) {
            return failed;
        }
        advance += pixels(face->glyph->advance.x);
    }
    // Centred down on the digits' ink rather than the font's line height: figures are
    // all these elements show, and they should sit in the middle of the window.
    int64_t pen_x = (draw_text_flags & DT_CENTER) != 0 ? box.x + (box.width - advance) / 2 : box.x;
    const int64_t baseline =
        (draw_text_flags & DT_VCENTER) != 0
            ? box.y + (box.height - metrics.digit_height) / 2 + metrics.digit_height
            : box.y + pixels(face->size->metrics.ascender);

    for (const FT_UInt glyph : glyphs) {
        if (const FT_Error failed = FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT); failed != 0) {
            return failed;
        }
        if (const FT_Error failed = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            failed != 0) {
            return failed;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int64_t left = pen_x + slot->bitmap_left;
        const int64_t top = baseline - slot->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int64_t x = left + column;
                const int64_t y = top + row;
                const bool inside =
                    x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
                const uint8_t coverage =
                    bitmap.buffer[static_cast<std::ptrdiff_t>(row) * bitmap.pitch + column];
                if (inside && coverage != 0 && image.contains(x, y)) {
                    image.blend(static_cast<int32_t>(x), static_cast<int32_t>(y), colour, coverage);
                }
            }
        }
        pen_x += pixels(slot->advance.x);
    }
    return 0;
}

}  // namespace tarnwick::bench
