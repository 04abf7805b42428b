// The bench's pictures and sound track, from small records and bitmaps made here.
#include <gtest/gtest.h>
#include <png.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/core/wave.h"
#include "bench/media/image.h"
#include "bench/media/panel_renderer.h"
#include "bench/media/png_writer.h"
#include "bench/media/sound_track.h"
#include "bench/media/text_renderer.h"
#include "tests/unit/byte_builder.h"

namespace tarnwick::bench {
namespace {

// A DIB of `rows` (top row first, the bytes of its pixels: palette indices at 8 bits),
// stored bottom-up unless `top_down`, each row padded to 4 bytes.
Bytes dib(const std::vector<Rgb>& palette, const std::vector<std::vector<uint8_t>>& rows,
          bool top_down = false, uint16_t bits = 8)
{
    const auto width = static_cast<int32_t>(rows[0].size() * 8 / bits);
    const auto height = static_cast<int32_t>(rows.size());
    Bytes out;
    put_u32(out, 40);
    put_u32(out, static_cast<uint32_t>(width));
    put_u32(out, static_cast<uint32_t>(top_down ? -height : height));
    put_u16(out, 1);
    put_u16(out, bits);
    for (int i = 0; i < 4; ++i) {
        put_u32(out, 0);  // compression, image size, resolution
    }
    put_u32(out, static_cast<uint32_t>(palette.size()));
    put_u32(out, 0);
    for (const Rgb& colour : palette) {
        out.push_back(static_cast<std::byte>(colour.b));
        out.push_back(static_cast<std::byte>(colour.g));
        out.push_back(static_cast<std::byte>(colour.r));
        out.push_back(std::byte{0});
    }
    for (int32_t i = 0; i < height; ++i) {
        const auto& row = rows[static_cast<std::size_t>(top_down ? i : height - 1 - i)];
        for (const uint8_t index : row) {
            out.push_back(static_cast<std::byte>(index));
        }
        out.resize(out.size() + (4 - row.size() % 4) % 4);
    }
    return out;
}

constexpr Rgb black{0, 0, 0};
constexpr Rgb red{200, 30, 30};
constexpr Rgb green{20, 200, 20};
constexpr Rgb pure_blue{0, 0, 255};
constexpr Rgb white{255, 255, 255};

TEST(BenchDib, ReadsRowsTopDownWhicheverWayTheyAreStored)
{
    const std::vector<std::vector<uint8_t>> rows = {{0, 1, 2}, {2, 1, 0}};
    for (const bool top_down : {false, true}) {
        const auto bitmap = parse_dib(dib({black, red, green}, rows, top_down));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width, 3);
        EXPECT_EQ(bitmap->height, 2);
        EXPECT_EQ(bitmap->at(0, 0), black);
        EXPECT_EQ(bitmap->at(2, 0), green);
        EXPECT_EQ(bitmap->at(0, 1), green);
        EXPECT_EQ(bitmap->at(1, 1), red);
    }
}

TEST(BenchDib, ReadsTwentyFourBitPixelsAsBlueGreenRed)
{
    // Two pixels a row: six bytes, padded to eight.
    const std::vector<std::vector<uint8_t>> rows = {{30, 30, 200, 255, 255, 255},
                                                    {255, 0, 0, 20, 200, 20}};
    for (const bool top_down : {false, true}) {
        const auto bitmap = parse_dib(dib({}, rows, top_down, 24));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width, 2);
        EXPECT_EQ(bitmap->height, 2);
        EXPECT_EQ(bitmap->at(0, 0), red);
        EXPECT_EQ(bitmap->at(1, 0), white);
        EXPECT_EQ(bitmap->at(0, 1), pure_blue);
        EXPECT_EQ(bitmap->at(1, 1), green);
    }
}

TEST(BenchDib, RefusesWhatItCannotDrawOrWhatDoesNotFit)
{
    const Bytes good = dib({black, red}, {{0, 1}, {1, 0}});
    ASSERT_TRUE(parse_dib(good));
    for (std::size_t size = 0; size < good.size(); ++size) {
        EXPECT_FALSE(parse_dib(std::span(good).first(size))) << "cut at " << size;
    }
    EXPECT_FALSE(parse_dib(dib({black, red}, {{0, 1}}, false, 4)));
    EXPECT_EQ(dib_depth(dib({black, red}, {{0, 1}}, false, 4)), 4);
    Bytes compressed = good;
    compressed[16] = std::byte{1};
    EXPECT_FALSE(parse_dib(compressed));
    Bytes huge = good;
    huge[4] = huge[5] = huge[6] = std::byte{0xFF};
    huge[7] = std::byte{0x7F};
    EXPECT_FALSE(parse_dib(huge));
}

// Reads a PNG back through libpng as 8-bit RGB.
std::optional<Image> read_png(const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) {
        return std::nullopt;
    }
    Image image(static_cast<int32_t>(png.width), static_cast<int32_t>(png.height), black);
    for (int32_t y = 0; y < image.height(); ++y) {
        for (int32_t x = 0; x < image.width(); ++x) {
            const std::size_t at =
                (static_cast<std::size_t>(y) * png.width + static_cast<std::size_t>(x)) * 3;
            image.set(x, y, Rgb{bytes[at], bytes[at + 1], bytes[at + 2]});
        }
    }
    return image;
}

class BenchMediaFiles : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tarnwick-media-test-" +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string file(const char* name) const { return (folder_ / name).string(); }

    std::filesystem::path folder_;
};

TEST_F(BenchMediaFiles, PngKeepsEveryPixel)
{
    Image image(37, 5, white);  // an odd width, so rows are not a multiple of 4 bytes
    for (int32_t y = 0; y < image.height(); ++y) {
        for (int32_t x = 0; x < image.width(); ++x) {
            image.set(x, y,
                      Rgb{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 50),
                          static_cast<uint8_t>(x ^ y)});
        }
    }
    std::string error;
    ASSERT_TRUE(write_png(file("round.png"), image, error)) << error;
    const auto back = read_png(file("round.png"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == image);
}

TEST_F(BenchMediaFiles, PngIntoAMissingFolderIsAnErrorWithAReason)
{
    std::string error;
    EXPECT_FALSE(write_png(file("no/such/folder.png"), Image(2, 2, red), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(write_png(file("empty.png"), Image(), error));
}

// ---- the panel --------------------------------------------------------------------

// One gauge: a 6 x 4 background with a black (transparent) corner, an icon of two
// pictures placed with an offset that reaches past the background, and a string box.
struct FakeGauge {
    ELEMENT_ICON icon{};
    ELEMENT_STRING text{};
    ELEMENT_HEADER* children[3] = {&icon.header, &text.header, nullptr};
    ELEMENT_STATIC_IMAGE background{};
    ELEMENT_HEADER* list[2] = {&background.header, nullptr};
    GAUGEHDR header{};

    FakeGauge()
    {
        background.header = ELEMENT_HEADER{.element_type = ELEMENT_TYPE_STATIC_IMAGE,
                                           .resource_id = 100,
                                           .position = {0, 0},
                                           .gauge_header = &header,
                                           .next_element = children,
                                           .image_flags = IMAGE_USE_TRANSPARENCY};
        icon.header = ELEMENT_HEADER{.element_type = ELEMENT_TYPE_ICON,
                                     .resource_id = 101,
                                     .position = {1, 3},
                                     .gauge_header = &header,
                                     .image_flags = IMAGE_USE_TRANSPARENCY | IMAGE_USE_ERASE};
        icon.num_icons = 2;
        text.header = ELEMENT_HEADER{.element_type = ELEMENT_TYPE_STRING,
                                     .resource_id = -1,
                                     .position = {4, 0},
                                     .gauge_header = &header,
                                     .image_flags = IMAGE_USE_ERASE};
        text.img_size = {2, 2};
        text.bg_color = 0x00FF0000;  // COLORREF blue
        header.elements_list = list;
    }
};

const std::map<uint32_t, Bytes>& fake_bitmaps()
{
    static const std::map<uint32_t, Bytes> bitmaps = {
        {100,
         dib({black, white},
             {{0, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}})},
        // Picture 0 red with a black (see-through) right pixel, picture 1 green.
        {101, dib({black, red}, {{1, 0}, {1, 1}, {1, 1}})},
        {102, dib({green}, {{0, 0}, {0, 0}, {0, 0}})},
    };
    return bitmaps;
}

PanelRenderer fake_renderer(PanelLayout layout)
{
    return PanelRenderer(
        [](uint32_t id) -> std::optional<std::span<const std::byte>> {
            const auto found = fake_bitmaps().find(id);
            if (found == fake_bitmaps().end()) {
                return std::nullopt;
            }
            return std::span<const std::byte>(found->second);
        },
        nullptr, layout);
}

constexpr PanelLayout layout{2, 3, Rgb{9, 9, 9}};

TEST(BenchPanelRenderer, DrawsEachElementFromItsRecords)
{
    FakeGauge gauge;
    PanelRenderer renderer = fake_renderer(layout);
    const Image picture = renderer.render({GaugePicture{&gauge.header, {}, {}}});
    // 6 wide; the icon at y 3 reaches row 5, past the background's 4 rows, and is not cut.
    ASSERT_EQ(picture.width(), 2 + 6 + 2);
    ASSERT_EQ(picture.height(), 2 + 6 + 2);
    const auto at = [&picture](int32_t x, int32_t y) {
        return picture.at(layout.margin + x, layout.margin + y);
    };
    EXPECT_EQ(at(0, 0), layout.canvas) << "pure black is not drawn";
    EXPECT_EQ(at(1, 0), white);
    EXPECT_EQ(at(1, 3), red) << "an icon not yet updated shows its first picture";
    EXPECT_EQ(at(2, 3), white) << "the icon's black pixel lets the background through";
    EXPECT_EQ(at(2, 5), red);
    EXPECT_EQ(at(3, 5), layout.canvas) << "below the background, beside the icon";
    EXPECT_EQ(at(4, 0), pure_blue) << "erase fills a string's box with its background colour";
    EXPECT_EQ(at(5, 1), pure_blue);
    EXPECT_EQ(at(4, 2), white);
    EXPECT_TRUE(renderer.take_missing().empty());
}

TEST(BenchPanelRenderer, AnIconShowsThePictureItsValueNames)
{
    FakeGauge gauge;
    const ELEMENT_HEADER* icon = &gauge.icon.header;
    const struct {
        double value;
        std::optional<Rgb> shown;  // empty: no picture, the background shows
    } cases[] = {{0.0, red},          {1.0, green},         {1.9, green},
                 {2.0, std::nullopt}, {-1.0, std::nullopt}, {std::nan(""), std::nullopt}};
    for (const auto& c : cases) {
        PanelRenderer renderer = fake_renderer(layout);
        const Image picture = renderer.render({GaugePicture{&gauge.header, {{icon, c.value}}, {}}});
        EXPECT_EQ(picture.at(layout.margin + 1, layout.margin + 3), c.shown.value_or(white))
            << c.value;
    }
}

TEST(BenchPanelRenderer, GaugesStandSideBySideInPanelOrder)
{
    FakeGauge first;
    FakeGauge second;
    second.background.header.resource_id = 999;  // no such bitmap: the second is icon and text only
    PanelRenderer renderer = fake_renderer(layout);
    const Image picture =
        renderer.render({GaugePicture{&first.header, {}, {}},
                         GaugePicture{&second.header, {{&second.icon.header, 1.0}}, {}}});
    const int32_t second_left = layout.margin + 6 + layout.gap;
    EXPECT_EQ(picture.width(), second_left + 6 + layout.margin);
    EXPECT_EQ(picture.at(layout.margin + 1, layout.margin + 3), red);
    EXPECT_EQ(picture.at(second_left + 1, layout.margin + 3), green);
    EXPECT_EQ(picture.at(second_left + 1, layout.margin), layout.canvas);
    EXPECT_EQ(picture.at(second_left - 1, layout.margin), layout.canvas) << "the gap";
    EXPECT_EQ(renderer.take_missing(), std::vector<uint32_t>{999});
    EXPECT_EQ(renderer.render({}).width(), 2 * layout.margin);
}

// ---- texts ------------------------------------------------------------------------

class BenchTextRenderer : public testing::Test {
protected:
    void SetUp() override
    {
        if (std::string(TARNWICK_SEGMENT_FONT).empty()) {
            GTEST_SKIP() << "no seven-segment font (Debian package fonts-dseg)";
        }
        ASSERT_TRUE(text_.ok()) << text_.error();
    }

    // The dark pixels of the text drawn in a box of the LCD's size.
    std::vector<bool> ink(const char* figures,
                          uint32_t flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE)
    {
        Image image(w_ + 20, h_ + 20, lcd_);
        EXPECT_TRUE(text_.draw(image, box_, figures, 4, digits_, flags)) << text_.error();
        std::vector<bool> dark;
        for (int32_t y = 0; y < image.height(); ++y) {
            for (int32_t x = 0; x < image.width(); ++x) {
                const bool inside = x >= x_ && y >= y_ && x < x_ + w_ && y < y_ + h_;
                const bool is_dark = image.at(x, y).r < 128;
                EXPECT_TRUE(inside || !is_dark) << "ink outside the box at " << x << ", " << y;
                dark.push_back(is_dark);
            }
        }
        return dark;
    }

    TextRenderer text_{TARNWICK_SEGMENT_FONT};
    static constexpr int32_t x_ = 10, y_ = 10, w_ = 370, h_ = 150;
    TextBox box_{x_, y_, w_, h_};
    Rgb lcd_{189, 189, 189};
    Rgb digits_{64, 64, 64};
};

TEST_F(BenchTextRenderer, FiguresAreCentredInTheBoxAndDifferentFiguresDrawDifferently)
{
    const auto zero450 = ink("0450");
    const auto one500 = ink("1500");
    const auto count = [](const std::vector<bool>& dark) {
        return std::count(dark.begin(), dark.end(), true);
    };
    EXPECT_GT(count(zero450), 2000);
    EXPECT_GT(count(one500), 2000);
    EXPECT_NE(zero450, one500);
    EXPECT_EQ(ink(""), std::vector<bool>(zero450.size(), false));

    // The ink's box stands in the middle of the text box, across and down.
    const int32_t width = w_ + 20;
    int64_t left = width, right = 0, top = INT64_MAX, bottom = 0;
    for (std::size_t i = 0; i < zero450.size(); ++i) {
        if (zero450[i]) {
            const auto x = static_cast<int64_t>(i % static_cast<std::size_t>(width));
            const auto y = static_cast<int64_t>(i / static_cast<std::size_t>(width));
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_NEAR(static_cast<double>(left + right) / 2, x_ + w_ / 2.0, 12.0);
    EXPECT_NEAR(static_cast<double>(top + bottom) / 2, y_ + h_ / 2.0, 6.0);
    EXPECT_GT(bottom - top, h_ / 2) << "the figures fill most of the box's height";

    // One figure stands in the middle; without the centring flags it starts at the left.
    const auto leftmost = [&](const std::vector<bool>& dark) {
        int32_t found = width;
        for (std::size_t i = 0; i < dark.size(); ++i) {
            if (dark[i]) {
                found = std::min(found, static_cast<int32_t>(i % static_cast<std::size_t>(width)));
            }
        }
        return found;
    };
    EXPECT_GT(leftmost(ink("1")), x_ + w_ / 3);
    EXPECT_LT(leftmost(ink("1", DT_SINGLELINE)), x_ + w_ / 4);
}

TEST(BenchTextRendererFont, AMissingFontSaysSoAndDrawsNothing)
{
    TextRenderer text("/nonexistent/font.ttf");
    EXPECT_FALSE(text.ok());
    EXPECT_NE(text.error().find("/nonexistent/font.ttf"), std::string::npos) << text.error();
    Image image(20, 20, white);
    EXPECT_FALSE(text.draw(image, TextBox{0, 0, 20, 20}, "8", 1, black, DT_CENTER));
    EXPECT_TRUE(image == Image(20, 20, white));
}

// ---- the sound track --------------------------------------------------------------

// A mono 16-bit sine at `rate` for `frames` frames, with its bytes kept alive.
struct Tone {
    Bytes bytes;
    WaveSound sound;
    Tone(uint32_t rate, uint32_t frames, double hz, double amplitude, uint16_t channels = 1)
    {
        for (uint32_t i = 0; i < frames; ++i) {
            const auto value = static_cast<int16_t>(
                std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / rate)));
            for (uint16_t c = 0; c < channels; ++c) {
                put_u16(bytes, static_cast<uint16_t>(value));
            }
        }
        sound.channels = channels;
        sound.sample_rate = rate;
        sound.bits_per_sample = 16;
        sound.block_align = static_cast<uint16_t>(2 * channels);
        sound.frames = frames;
        sound.samples = bytes;
    }
};

// Root-mean-square of the left channel over [from_ms, to_ms).
double rms(const SoundTrack& track, int64_t from_ms, int64_t to_ms)
{
    double sum = 0.0;
    const auto first = static_cast<std::size_t>(from_ms * SoundTrack::rate / 1000);
    const auto last = static_cast<std::size_t>(to_ms * SoundTrack::rate / 1000);
    for (std::size_t i = first; i < last; ++i) {
        sum += static_cast<double>(track.sample(i, 0)) * track.sample(i, 0);
    }
    return std::sqrt(sum / static_cast<double>(last - first));
}

TEST(BenchSoundTrack, ASoundStartsAtItsTimeAtItsVolumeAndOriginalLength)
{
    const Tone tone(8000, 4000, 500.0, 0.5);  // half a second at 8000 Hz
    const struct {
        int32_t volume;
        double gain;
    } cases[] = {{0, 1.0}, {-800, 0.398}, {-2000, 0.1}};
    for (const auto& c : cases) {
        SoundTrack track(60000);
        ASSERT_TRUE(track.play(1, tone.sound, c.volume, 1000));
        track.extend_to(3000);
        EXPECT_EQ(track.length_frames(), 3 * 44100);
        EXPECT_EQ(rms(track, 0, 995), 0.0);
        EXPECT_NEAR(rms(track, 1000, 1500), 0.5 / std::sqrt(2.0) * c.gain, 0.01) << c.volume;
        EXPECT_NEAR(rms(track, 1005, 1495), rms(track, 1000, 1500), 0.01)
            << "resampled to its own length";
        EXPECT_EQ(rms(track, 1501, 3000), 0.0);
        EXPECT_EQ(track.sample(50000, 0), track.sample(50000, 1)) << "mono feeds both sides";
    }
}

TEST(BenchSoundTrack, APlayOfASoundStillPlayingLetsItPlayOn)
{
    const Tone tone(44100, 22050, 500.0, 0.25, 2);  // the half-second warning tone's shape
    SoundTrack once(60000);
    once.play(7, tone.sound, 0, 0);
    SoundTrack repeated(60000);
    for (int64_t at = 0; at <= 500; at += 20) {  // requests every frame, the last as it ends
        repeated.play(7, tone.sound, 0, at);
    }
    for (std::size_t i = 0; i < 22050; i += 97) {
        ASSERT_EQ(repeated.sample(i, 0), once.sample(i, 0)) << i;
    }
    EXPECT_EQ(repeated.length_frames(), once.length_frames());

    // Once it has ended a request starts it again; another handle is a sound of its own.
    repeated.play(7, tone.sound, 0, 520);
    EXPECT_GT(rms(repeated, 520, 1000), 0.15);
    SoundTrack two(60000);
    two.play(1, tone.sound, 0, 0);
    two.play(2, tone.sound, 0, 100);
    EXPECT_NEAR(rms(two, 100, 500), 2 * rms(once, 100, 500), 0.01);
}

TEST_F(BenchMediaFiles, TheTrackIsA16BitStereoWavClippedWhereSoundsAddUp)
{
    const Tone loud(44100, 4410, 500.0, 0.9);
    SoundTrack track(60000);
    track.play(1, loud.sound, 0, 0);
    track.play(2, loud.sound, 0, 0);  // together 1.8 of full scale
    track.extend_to(250);
    std::string error;
    ASSERT_TRUE(track.write(file("track.wav"), error)) << error;

    SF_INFO info{};
    SNDFILE* wav = sf_open(file("track.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.frames, 250 * 44100 / 1000);
    std::vector<short> samples(static_cast<std::size_t>(info.frames) * 2);
    ASSERT_EQ(sf_readf_short(wav, samples.data(), info.frames), info.frames);
    sf_close(wav);
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 32767);
    EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), -32768);
    EXPECT_EQ(samples.back(), 0);

    EXPECT_FALSE(track.write(file("no/such/folder.wav"), error));
}

TEST(BenchSoundTrack, NothingGrowsPastTheLongestRecording)
{
    const Tone tone(8000, 8000, 500.0, 0.5);
    SoundTrack track(2000);
    track.play(1, tone.sound, 0, 1500);  // cut after half a second
    track.play(2, tone.sound, 0, 2500);  // past the end: dropped
    track.extend_to(100000);
    EXPECT_TRUE(track.cut());
    EXPECT_EQ(track.length_frames(), 2 * 44100);
    EXPECT_GT(rms(track, 1500, 2000), 0.3);
}

}  // namespace
}  // namespace tarnwick::bench
