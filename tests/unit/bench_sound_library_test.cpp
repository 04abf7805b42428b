#include <gtest/gtest.h>

#include <sstream>

#include "bench/core/sound_library.h"

namespace tarnwick::bench {
namespace {

// A module with one good sound, 0x1400, and one resource that is no WAVE, 0x1500.
const std::vector<std::byte>& good_wave()
{
    static const std::vector<std::byte> bytes = [] {
        const unsigned char file[] = {'R',  'I',  'F', 'F', 40,   0,    0, 0, 'W', 'A', 'V', 'E',
                                      'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                                      0x40, 0x1F, 0,   0,   0x80, 0x3E, 0, 0, 2,   0,   16,  0,
                                      'd',  'a',  't', 'a', 4,    0,    0, 0, 1,   2,   3,   4};
        std::vector<std::byte> out;
        for (const unsigned char c : file) {
            out.push_back(static_cast<std::byte>(c));
        }
        return out;
    }();
    return bytes;
}

constexpr uintptr_t module_handle = 0x7000;

std::optional<std::span<const std::byte>> lookup(uintptr_t module, uint32_t id)
{
    static const std::byte not_a_wave[4] = {};
    if (module != module_handle) {
        return std::nullopt;
    }
    if (id == 0x1400) {
        return std::span(good_wave());
    }
    if (id == 0x1500) {
        return std::span<const std::byte>(not_a_wave);
    }
    return std::nullopt;
}

class BenchSoundLibrary : public ::testing::Test {
protected:
    std::ostringstream out;
    Trace trace{out};
    SoundLibrary sounds{trace, lookup};

    uint32_t load(uint32_t id)
    {
        uint32_t handle = 0xDEAD;
        const int32_t result = sounds.load(&handle, id, module_handle);
        EXPECT_EQ(result == 1, handle != 0) << "id " << id;
        return handle;
    }
};

TEST_F(BenchSoundLibrary, LoadsByDefaultOnlyTheModulesWaveSounds)
{
    const uint32_t good = load(0x1400);
    EXPECT_NE(good, 0u);
    EXPECT_EQ(load(0x1500), 0u);
    EXPECT_EQ(load(0x1600), 0u);
    uint32_t handle = 5;
    EXPECT_EQ(sounds.load(&handle, 0x1400, module_handle + 1), 0);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(out.str(),
              "sound load 0x1400 -> 1\n"
              "sound load 0x1500 -> 0\n"
              "sound load 0x1600 -> 0\n"
              "sound load 0x1400 -> 0\n");
}

TEST_F(BenchSoundLibrary, HandsOutNewHandlesAndKnowsThemAfterAFree)
{
    sounds.script_load(0x1600, 1);
    const uint32_t first = load(0x1400);
    const uint32_t second = load(0x1600);
    EXPECT_NE(first, second);
    uint32_t freed = first;
    EXPECT_EQ(sounds.free(&freed), 1);
    EXPECT_EQ(freed, first);
    const uint32_t third = load(0x1400);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);

    EXPECT_EQ(sounds.play(first, 0), 0);
    EXPECT_EQ(sounds.play(third, 0), 1);
    EXPECT_EQ(sounds.set_volume(first, -5), 0);
    EXPECT_EQ(sounds.play(12345, 0), 0);
    uint32_t unknown = 12345;
    EXPECT_EQ(sounds.free(&unknown), 0);
    EXPECT_EQ(sounds.free(&freed), 0);
    EXPECT_EQ(out.str().substr(out.str().find("sound play")),
              "sound play 0x1400 -> 0\n"
              "sound play 0x1400 -> 1\n"
              "sound volume 0x1400 -5\n"
              "sound play 0x0000 -> 0\n"
              "sound free 0x0000\n"
              "sound free 0x1400\n");
}

TEST_F(BenchSoundLibrary, ScriptedResultsApplyPerResourceForTheirCount)
{
    sounds.script_load(0x1400, 7);
    EXPECT_EQ(load(0x1400), 0u);
    sounds.script_load(0x1400, 1);
    const uint32_t handle = load(0x1400);

    sounds.script_play(0x1400, 0, 2);
    sounds.script_play(0x1500, 0, std::nullopt);  // another sound's script changes nothing here
    EXPECT_EQ(sounds.play(handle, 0), 0);
    EXPECT_EQ(sounds.play(handle, 0), 0);
    EXPECT_EQ(sounds.play(handle, 0), 1);

    sounds.script_play(0x1400, -4, std::nullopt);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sounds.play(handle, 0), -4);
    }
    sounds.script_play(0x1400, 0, 0);
    EXPECT_EQ(sounds.play(handle, 0), 1);
}

}  // namespace
}  // namespace tarnwick::bench
