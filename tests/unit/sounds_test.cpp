// The switch gauge's service callback and the play procedure with its one retry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/host_tokens.h"
#include "tests/unit/fake_host.h"

namespace {

using Lines = std::vector<std::string>;

Lines sound_lines(const Lines& log)
{
    Lines out;
    for (const std::string& line : log)
        if (line.rfind("event", 0) != 0 && line.rfind("read", 0) != 0)
            out.push_back(line);
    return out;
}

TEST(SwitchCallback, EndPairBeforeInstallSoundsAfterFreedBeforeRemoval)
{
    FakeHost host;
    host.callback("switch", PANEL_SERVICE_PRE_INSTALL);
    EXPECT_EQ(host.take(), (Lines{"event 65778 0", "event 65604 0"}));
    host.callback("switch", PANEL_SERVICE_POST_INSTALL, 0x4000);
    EXPECT_EQ(host.take(), (Lines{"sound load 0x1400 -> 1", "sound load 0x1500 -> 1",
                                  "sound load 0x1600 -> 1"}));
    for (int32_t service : {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 13, 99, -1}) {
        host.callback("switch", service, 0x4000);
        EXPECT_TRUE(host.take().empty()) << service;
    }
    host.callback("switch", PANEL_SERVICE_PRE_KILL);
    EXPECT_EQ(host.take(), (Lines{"sound free 0x1400", "sound free 0x1500", "sound free 0x1600"}));
}

TEST(SwitchCallback, FreedSoundsAreNeverPlayed)
{
    // A second "switch" on the panel keeps the lever working after the first is removed.
    FakeHost host;
    host.callback("switch", PANEL_SERVICE_POST_INSTALL, 0x4000);
    host.set(AIRCRAFT_ON_GROUND, 1.0);
    host.frame();
    host.click("switch", 2);
    host.callback("switch", PANEL_SERVICE_PRE_KILL);
    host.take();
    host.click("switch", 3);
    for (const std::string& line : host.take())
        EXPECT_TRUE(line.rfind("sound play", 0) != 0 && line.rfind("sound volume", 0) != 0) << line;
}

// The sound library must never be handed a freed or never-loaded handle: freeing one
// twice can bring down the host.
TEST(SwitchCallback, FreesOnlyLoadedSoundsAndEachOnce)
{
    constexpr int32_t INSTALLED = PANEL_SERVICE_POST_INSTALL;
    constexpr int32_t REMOVED = PANEL_SERVICE_PRE_KILL;
    const Lines all = {"sound free 0x1400", "sound free 0x1500", "sound free 0x1600"};
    const struct {
        const char* name;
        int32_t load;
        std::vector<int32_t> services;
        Lines frees;
    } cases[] = {
        {"removed twice", 1, {INSTALLED, REMOVED, REMOVED}, all},
        {"two switch gauges", 1, {INSTALLED, INSTALLED, REMOVED, REMOVED}, all},
        {"reinstalled",
         1,
         {INSTALLED, REMOVED, INSTALLED, REMOVED},
         {all[0], all[1], all[2], all[0], all[1], all[2]}},
        {"never installed", 1, {REMOVED}, {}},
        {"load failed", 0, {INSTALLED, REMOVED}, {}},
        {"load said 2", 2, {INSTALLED, REMOVED}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.load_result = c.load;
        Lines frees;
        for (int32_t service : c.services) {
            host.callback("switch", service, 0x4000);
            for (const std::string& line : host.take())
                if (line.rfind("sound free", 0) == 0)
                    frees.push_back(line);
        }
        EXPECT_EQ(frees, c.frees);
    }
}

TEST(PlaySound, OneReloadAndOneMorePlayAfterAFailedPlay)
{
    const struct {
        const char* name;
        int32_t install_load;
        std::vector<int32_t> plays;
        int32_t reload;
        Lines expected;
    } cases[] = {
        {"plays", 1, {1}, 1, {"sound volume 0x1400 0", "sound play 0x1400 -> 1"}},
        {"retried",
         1,
         {0, 0},
         1,
         {"sound volume 0x1400 0", "sound play 0x1400 -> 0", "sound load 0x1400 -> 1",
          "sound play 0x1400 -> 0"}},
        {"reload fails",
         1,
         {0},
         0,
         {"sound volume 0x1400 0", "sound play 0x1400 -> 0", "sound load 0x1400 -> 0"}},
        {"reload says 2",
         1,
         {0},
         2,
         {"sound volume 0x1400 0", "sound play 0x1400 -> 0", "sound load 0x1400 -> 2"}},
        {"never loaded", 0, {}, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.load_result = c.install_load;
        host.callback("switch", PANEL_SERVICE_POST_INSTALL, 0x4000);
        host.set(AIRCRAFT_ON_GROUND, 1.0);
        host.frame();
        host.take();
        host.load_result = c.reload;
        host.play_results.assign(c.plays.begin(), c.plays.end());
        host.click("switch", 2);
        EXPECT_EQ(sound_lines(host.take()), c.expected);
    }
}

TEST(PlaySound, AFailedReloadSilencesTheSoundAndSparesItsFreeUntilTheNextInstall)
{
    FakeHost host;
    host.callback("switch", PANEL_SERVICE_POST_INSTALL, 0x4000);
    host.set(AIRCRAFT_ON_GROUND, 1.0);
    host.frame();
    host.load_result = 0;
    host.play_results = {0};
    host.click("switch", 2);  // fails, reload fails
    host.take();
    host.click("switch", 3);
    EXPECT_TRUE(sound_lines(host.take()).empty());
    host.callback("switch", PANEL_SERVICE_PRE_KILL);
    EXPECT_EQ(host.take(), (Lines{"sound free 0x1500", "sound free 0x1600"}));
    host.load_result = 1;
    host.callback("switch", PANEL_SERVICE_POST_INSTALL, 0x4000);
    host.take();
    host.frame();
    host.click("switch", 2);
    host.take();
    host.click("switch", 3);
    EXPECT_EQ(sound_lines(host.take()), (Lines{"sound volume 0x1400 0", "sound play 0x1400 -> 1"}));
}

}  // namespace
