// The page draws the panel's texts itself, with the browser's canvas and the same font
// (web/panel.js): the panel renderer is handed no text renderer there, and this one,
// without FreeType, only says so.
#include "bench/media/text_renderer.h"

namespace tarnwick::bench {

// No FreeType, so no memory of its own for it.
class TextRenderer::Memory {};

TextRenderer::TextRenderer(const std::string&) : error_("the page draws the texts") {}

TextRenderer::~TextRenderer() = default;

bool TextRenderer::draw(Image&, const TextBox&, std::string_view, std::size_t, Rgb, uint32_t)
{
    return false;
}

}  // namespace tarnwick::bench
