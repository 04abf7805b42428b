#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/core/wave.h"
#include "tests/unit/byte_builder.h"

namespace tarnwick::bench {
namespace {

void put_tag(Bytes& out, const char* tag)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::byte>(tag[i]));
    }
}

Bytes chunk(const char* tag, const Bytes& body, bool pad = true)
{
    Bytes out;
    put_tag(out, tag);
    put_u32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (pad && body.size() % 2 != 0) {
        out.push_back(std::byte{0});
    }
    return out;
}

Bytes pcm_format(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t extra = 0)
{
    Bytes out;
    put_u16(out, 1);
    put_u16(out, channels);
    put_u32(out, rate);
    put_u32(out, rate * channels * bits / 8);
    put_u16(out, static_cast<uint16_t>(channels * bits / 8));
    put_u16(out, bits);
    out.resize(out.size() + extra);
    return out;
}

Bytes samples(std::size_t count)
{
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<std::byte>(i);
    }
    return out;
}

Bytes riff(const std::vector<Bytes>& chunks)
{
    Bytes body;
    put_tag(body, "WAVE");
    for (const auto& c : chunks) {
        body.insert(body.end(), c.begin(), c.end());
    }
    Bytes out;
    put_tag(out, "RIFF");
    put_u32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TEST(BenchWave, ReadsFormatAndSamplesInEitherChunkOrder)
{
    const Bytes data = samples(8);
    const Bytes in_order = riff({chunk("fmt ", pcm_format(2, 22050, 16)), chunk("data", data)});
    const Bytes reversed = riff({chunk("LIST", samples(3)), chunk("data", data),
                                 chunk("fmt ", pcm_format(2, 22050, 16, 2))});
    for (const Bytes* file : {&in_order, &reversed}) {
        const auto sound = parse_wave(*file);
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->channels, 2);
        EXPECT_EQ(sound->sample_rate, 22050u);
        EXPECT_EQ(sound->bits_per_sample, 16);
        EXPECT_EQ(sound->block_align, 4);
        EXPECT_EQ(sound->frames, 2u);
        ASSERT_EQ(sound->samples.size(), 8u);
        EXPECT_EQ(std::memcmp(sound->samples.data(), data.data(), 8), 0);
        EXPECT_GE(sound->samples.data(), file->data());
        EXPECT_LE(sound->samples.data() + 8, file->data() + file->size());
    }
}

TEST(BenchWave, StepsOverThePadByteOfOddChunks)
{
    const Bytes odd_first = riff({chunk("junk", samples(5)), chunk("fmt ", pcm_format(1, 8000, 8)),
                                  chunk("data", samples(3))});
    const auto sound = parse_wave(odd_first);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->frames, 3u);

    // An odd last chunk whose pad byte is missing still stands inside the file.
    const Bytes odd_last =
        riff({chunk("fmt ", pcm_format(1, 8000, 8)), chunk("data", samples(3), false)});
    ASSERT_TRUE(parse_wave(odd_last));
    EXPECT_EQ(parse_wave(odd_last)->samples.size(), 3u);
}

TEST(BenchWave, RefusesFilesThatAreNotWholeWavesOfPcm)
{
    const Bytes good = riff({chunk("fmt ", pcm_format(1, 8000, 16)), chunk("data", samples(4))});
    ASSERT_TRUE(parse_wave(good));

    // Every cut of the file is refused: the RIFF size no longer fits.
    for (std::size_t size = 0; size < good.size(); ++size) {
        EXPECT_FALSE(parse_wave(std::span(good).first(size))) << "cut at " << size;
    }

    Bytes lying_chunk = good;
    lying_chunk[good.size() - 8] = std::byte{100};  // the data chunk claims 100 bytes
    EXPECT_FALSE(parse_wave(lying_chunk));

    Bytes huge_chunk = good;
    std::memset(&huge_chunk[good.size() - 8], 0xFF, 4);
    EXPECT_FALSE(parse_wave(huge_chunk));

    Bytes not_wave = good;
    std::memcpy(&not_wave[8], "AVI ", 4);
    EXPECT_FALSE(parse_wave(not_wave));

    EXPECT_FALSE(parse_wave(riff({chunk("fmt ", pcm_format(1, 8000, 16))})));
    EXPECT_FALSE(parse_wave(riff({chunk("data", samples(4))})));
    Bytes short_format = pcm_format(1, 8000, 16);
    short_format.resize(14);
    EXPECT_FALSE(parse_wave(riff({chunk("fmt ", short_format), chunk("data", samples(4))})));
    Bytes compressed = pcm_format(1, 8000, 16);
    compressed[0] = std::byte{2};
    EXPECT_FALSE(parse_wave(riff({chunk("fmt ", compressed), chunk("data", samples(4))})));
    EXPECT_FALSE(
        parse_wave(riff({chunk("fmt ", pcm_format(0, 8000, 16)), chunk("data", samples(4))})));
    Bytes bad_align = pcm_format(2, 8000, 16);
    bad_align[12] = std::byte{3};
    EXPECT_FALSE(parse_wave(riff({chunk("fmt ", bad_align), chunk("data", samples(4))})));
}

}  // namespace
}  // namespace tarnwick::bench
