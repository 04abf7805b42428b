// Drawing the panel as the host would: each gauge from its own element records, with the
// pictures and texts its callbacks chose in the last update pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/core/gauge_picture.h"
#include "bench/media/image.h"
#include "bench/media/text_renderer.h"
#include "module/host_interface.h"

namespace tarnwick::bench {

struct PanelLayout {
    int32_t margin = 16;           // around the gauges
    int32_t gap = 16;              // between two gauges
    Rgb canvas = Rgb{46, 50, 56};  // dark panel grey, seen through transparent black
};

class PanelRenderer {
public:
    // The module's bitmap resource `id` (an 8-bit DIB without file header), if it has one.
    using BitmapLookup = std::function<std::optional<std::span<const std::byte>>(uint32_t id)>;

    // `text` may be null: strings then draw their boxes but no figures.
    PanelRenderer(BitmapLookup bitmaps, TextRenderer* text, PanelLayout layout = {});

    // The gauges side by side in panel order, top-aligned, each at its own pixel size:
    // the box that holds all its elements (its background, and an icon that reaches
    // past the background, such as one shifted down by its offset, is not cut off).
    // The picture stays valid until the next call.
    const Image& render(const std::vector<GaugePicture>& panel);

    // Where the last render put each gauge on the canvas, in panel order.
    struct Placement {
        int64_t left;
        int64_t top;
        int64_t width;
        int64_t height;
    };
    const std::vector<Placement>& placements() const { return placements_; }

    // Bitmap ids that were asked for and could not be read, for one warning each.
    std::vector<uint32_t> take_missing();
    // Of a bitmap `take_missing` gave: the bits per pixel of the one the module has but
    // the bench could not read; none when the module has none.
    std::optional<uint16_t> unread_depth(uint32_t id) const;

private:
    struct Extent {
        int64_t width = 0;
        int64_t height = 0;
    };
    const Bitmap* bitmap(int64_t id);
    Extent extent(const GAUGEHDR* header);
    void draw_gauge(Image& canvas, int64_t left, int64_t top, const GaugePicture& gauge);
    void draw_bitmap(Image& canvas, int64_t left, int64_t top, const Bitmap& picture,
                     bool transparent);

    BitmapLookup bitmaps_;
    TextRenderer* text_;
    PanelLayout layout_;
    std::map<int64_t, std::optional<Bitmap>> cache_;
    // What each place on the panel showed when last drawn, and its picture.
    struct DrawnGauge {
        bool valid = false;
        GaugePicture picture;
        Extent extent;
        int64_t room = 0;  // the canvas's width left for it when drawn
        Image image;
    };
    std::vector<DrawnGauge> drawn_;
    std::size_t laid_out_ = 0;  // gauges on the canvas as it stands
    Image canvas_;
    std::vector<uint32_t> missing_;
    std::map<uint32_t, uint16_t> unread_depths_;
    std::vector<Placement> placements_;
};

}  // namespace tarnwick::bench
