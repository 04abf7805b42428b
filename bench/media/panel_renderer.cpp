#include "bench/media/panel_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "bench/core/host.h"

namespace tarnwick::bench {

namespace {

// A bound on an icon's picture count, against a corrupt record.
constexpr uint32_t max_pictures = 256;

// The picture an icon's value selects: the value taken as a whole number, if it names one
// of the icon's pictures.
std::optional<uint32_t> picture_index(const ELEMENT_ICON& icon, std::optional<double> value)
{
    if (!value) {
        return 0;
    }
    if (!std::isfinite(*value)) {
        return std::nullopt;
    }
    const double whole = std::trunc(*value);
    if (whole < 0.0 || whole >= static_cast<double>(std::min(icon.num_icons, max_pictures))) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(whole);
}

}  // namespace

PanelRenderer::PanelRenderer(BitmapLookup bitmaps, TextRenderer* text, PanelLayout layout)
    : bitmaps_(std::move(bitmaps)), text_(text), layout_(layout)
{
}

std::vector<uint32_t> PanelRenderer::take_missing()
{
    return std::exchange(missing_, {});
}

std::optional<uint16_t> PanelRenderer::unread_depth(uint32_t id) const
{
    const auto found = unread_depths_.find(id);
    return found != unread_depths_.end() ? std::optional<uint16_t>(found->second) : std::nullopt;
}

const Bitmap* PanelRenderer::bitmap(int64_t id)
{
    if (id < 0 || id > UINT32_MAX) {
        return nullptr;
    }
    auto [slot, created] = cache_.try_emplace(id);
    if (created) {
        const auto bytes = bitmaps_ ? bitmaps_(static_cast<uint32_t>(id)) : std::nullopt;
        slot->second = bytes ? parse_dib(*bytes) : std::nullopt;
        if (!slot->second) {
            missing_.push_back(static_cast<uint32_t>(id));
            if (const auto depth = bytes ? dib_depth(*bytes) : std::nullopt) {
                unread_depths_[static_cast<uint32_t>(id)] = *depth;
            }
        }
    }
    return slot->second ? &*slot->second : nullptr;
}

PanelRenderer::Extent PanelRenderer::extent(const GAUGEHDR* header)
{
    Extent extent;
    const auto reach = [&extent](int64_t x, int64_t y, int64_t width, int64_t height) {
        extent.width = std::max(extent.width, x + width);
        extent.height = std::max(extent.height, y + height);
    };
    for (const ELEMENT_HEADER* element : element_tree(header)) {
        const int64_t x = element->position.x;
        const int64_t y = element->position.y;
        if (element->element_type == ELEMENT_TYPE_STATIC_IMAGE) {
            if (const Bitmap* picture = bitmap(element->resource_id)) {
                reach(x, y, picture->width, picture->height);
            }
        } else if (element->element_type == ELEMENT_TYPE_ICON) {
            const auto* icon = reinterpret_cast<const ELEMENT_ICON*>(element);
            for (uint32_t k = 0; k < std::min(icon->num_icons, max_pictures); ++k) {
                if (const Bitmap* picture = bitmap(int64_t{element->resource_id} + k)) {
                    reach(x, y, picture->width, picture->height);
                }
            }
        } else if (element->element_type == ELEMENT_TYPE_STRING) {
            const auto* text = reinterpret_cast<const ELEMENT_STRING*>(element);
            reach(x, y, std::max(text->img_size.x, 0), std::max(text->img_size.y, 0));
        }
    }
    return extent;
}

void PanelRenderer::draw_bitmap(Image& canvas, int64_t left, int64_t top, const Bitmap& picture,
                                bool transparent)
{
    constexpr Rgb black{0, 0, 0};
    const int64_t first_x = std::max<int64_t>(0, -left);
    const int64_t last_x = std::min<int64_t>(picture.width, canvas.width() - left);
    const int64_t first_y = std::max<int64_t>(0, -top);
    const int64_t last_y = std::min<int64_t>(picture.height, canvas.height() - top);
    for (int64_t y = first_y; y < last_y; ++y) {
        uint8_t* out = canvas.row(static_cast<int32_t>(top + y)) + (left + first_x) * 3;
        const Rgb* in = &picture.pixels[static_cast<std::size_t>(y * picture.width + first_x)];
        if (!transparent) {
            static_assert(sizeof(Rgb) == 3);
            std::memcpy(out, in, static_cast<std::size_t>(last_x - first_x) * 3);
            continue;
        }
        for (int64_t x = first_x; x < last_x; ++x, ++in, out += 3) {
            if (!(*in == black)) {
                out[0] = in->r;
                out[1] = in->g;
                out[2] = in->b;
            }
        }
    }
}

void PanelRenderer::draw_gauge(Image& canvas, int64_t left, int64_t top, const GaugePicture& gauge)
{
    for (const ELEMENT_HEADER* element : element_tree(gauge.header)) {
        const int64_t x = left + element->position.x;
        const int64_t y = top + element->position.y;
        const bool transparent = (element->image_flags & IMAGE_USE_TRANSPARENCY) != 0;
        const bool erase = (element->image_flags & IMAGE_USE_ERASE) != 0;
        if (element->element_type == ELEMENT_TYPE_STATIC_IMAGE) {
            if (const Bitmap* picture = bitmap(element->resource_id)) {
                draw_bitmap(canvas, x, y, *picture, transparent);
            }
        } else if (element->element_type == ELEMENT_TYPE_ICON) {
            // Erasing restores what lies under the icon; a picture drawn afresh has only
            // the elements before it there, so there is nothing stale to restore.
            const auto* icon = reinterpret_cast<const ELEMENT_ICON*>(element);
            const auto value = gauge.icon_values.find(element);
            const auto index =
                picture_index(*icon, value != gauge.icon_values.end() ? std::optional(value->second)
                                                                      : std::nullopt);
            if (index) {
                if (const Bitmap* picture = bitmap(int64_t{element->resource_id} + *index)) {
                    draw_bitmap(canvas, x, y, *picture, transparent);
                }
            }
        } else if (element->element_type == ELEMENT_TYPE_STRING) {
            const auto* string = reinterpret_cast<const ELEMENT_STRING*>(element);
            const TextBox box{x, y, std::max(string->img_size.x, 0),
                              std::max(string->img_size.y, 0)};
            if (erase) {
                canvas.fill(box.x, box.y, box.width, box.height, from_colorref(string->bg_color));
            }
            const auto text = gauge.texts.find(element);
            if (text_ != nullptr && text != gauge.texts.end()) {
                text_->draw(canvas, box, text->second, string->max_string_length,
                            from_colorref(string->fg_color), string->draw_text_flags);
            }
        }
    }
}

const Image& PanelRenderer::render(const std::vector<GaugePicture>& panel)
{
    // Far beyond any panel; keeps records with absurd positions from asking for gigabytes.
    constexpr int64_t max_side = 16384;
    // A gauge whose pictures and texts are as last time looks as last time: only the
    // others are drawn again (in a launch, mostly the display).
    drawn_.resize(panel.size());
    bool same_layout = canvas_.width() > 0;
    std::vector<bool> redrawn(panel.size(), false);
    int64_t width = layout_.margin;
    int64_t height = 0;
    for (std::size_t i = 0; i < panel.size(); ++i) {
        DrawnGauge& drawn = drawn_[i];
        // Only what falls on the canvas is drawn and kept: a gauge past its edge costs
        // no picture, however many there are.
        const int64_t room = std::clamp<int64_t>(max_side - width, 0, max_side);
        if (!drawn.valid || !(drawn.picture == panel[i]) || drawn.room != room) {
            const Extent size = extent(panel[i].header);
            same_layout = same_layout && drawn.valid && size.width == drawn.extent.width &&
                          size.height == drawn.extent.height;
            drawn.extent = size;
            drawn.picture = panel[i];
            drawn.room = room;
            drawn.image.reset(static_cast<int32_t>(std::min(size.width, room)),
                              static_cast<int32_t>(std::min(size.height, max_side)),
                              layout_.canvas);
            // Each gauge draws into its own picture, so nothing it holds spills onto its neighbour.
            if (drawn.image.width() > 0) {
                draw_gauge(drawn.image, 0, 0, panel[i]);
            }
            drawn.valid = true;
            redrawn[i] = true;
        }
        width += std::min(drawn.extent.width, max_side) + layout_.gap;
        height = std::max(height, std::min(drawn.extent.height, max_side));
    }
    width += panel.empty() ? layout_.margin : layout_.margin - layout_.gap;
    height += 2 * layout_.margin;
    const auto canvas_width = static_cast<int32_t>(std::min(width, max_side));
    const auto canvas_height = static_cast<int32_t>(std::min(height, max_side));
    same_layout = same_layout && panel.size() == laid_out_ && canvas_width == canvas_.width() &&
                  canvas_height == canvas_.height();
    if (!same_layout) {
        canvas_.reset(canvas_width, canvas_height, layout_.canvas);
        laid_out_ = panel.size();
    }
    int64_t left = layout_.margin;
    placements_.clear();
    for (std::size_t i = 0; i < panel.size(); ++i) {
        const Image& gauge = drawn_[i].image;
        placements_.push_back(Placement{left, layout_.margin, gauge.width(), gauge.height()});
        if (!same_layout || redrawn[i]) {
            const int64_t width_in = std::min<int64_t>(gauge.width(), canvas_.width() - left);
            for (int32_t y = 0; y < gauge.height() && width_in > 0; ++y) {
                if (canvas_.contains(left, layout_.margin + y)) {
                    std::copy_n(gauge.row(y), width_in * 3,
                                canvas_.row(layout_.margin + y) + left * 3);
                }
            }
        }
        left += std::min(drawn_[i].extent.width, max_side) + layout_.gap;
    }
    return canvas_;
}

}  // namespace tarnwick::bench
