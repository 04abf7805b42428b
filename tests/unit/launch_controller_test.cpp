// The launch controller seen from the host: key events, sounds, lamp and lever.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "module/host_tokens.h"
#include "tests/unit/fake_host.h"

namespace {

using Lines = std::vector<std::string>;

const Lines START_BURST = {"65694 0", "65706 0", "65695 0", "66276 0", "66277 0", "65696 0",
                           "66278 0", "66279 0", "66065 0", "66224 0", "65596 0"};
const Lines ABORT_BURST = {"66531 0", "65778 0", "65604 0", "66224 0",
                           "65596 0", "66065 0", "65778 0", "65604 0"};
const Lines RELEASE_BURST = {"66531 0", "65777 0", "65602 0"};
const Lines END_PAIR = {"65778 0", "65604 0"};

Lines operator+(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool contains(const Lines& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

Lines sounds(const Lines& log)
{
    Lines out;
    for (const std::string& line : log)
        if (line.rfind("sound ", 0) == 0 && line.rfind("sound free ", 0) != 0)
            out.push_back(line);
    return out;
}

Lines events(const Lines& log)
{
    Lines out;
    for (const std::string& line : log)
        if (line.rfind("event ", 0) == 0)
            out.push_back(line.substr(6));
    return out;
}

// A host with a "switch" gauge installed, the speed margin met and the release not yet
// reported done, plus the pilot's moves.
struct Panel {
    FakeHost host;

    Panel()
    {
        host.callback("switch", PANEL_SERVICE_PRE_INSTALL);
        host.callback("switch", PANEL_SERVICE_POST_INSTALL, 0x4000);
        host.set(AIRSPEED, 100.0);         // speed, knots
        host.set(AMBIENT_WIND_VEL, 50.0);  // reference speed
        host.set(ENGINE1_THROTTLE_LEVER_POS, 1.0);
        host.set(ENGINE1_MIXTURE_LEVER_POS, 1.0);
        host.wait(1000);  // a first release burst may go out 300 ms after load
        host.take();
    }

    uint32_t start() { return host.click("switch", 2); }
    uint32_t stop() { return host.click("switch", 3); }
    double lamp() { return host.lamp(); }

    double frame(int64_t ms = 10)
    {
        host.wait(ms);
        return host.frame();
    }

    void ready()
    {
        host.set(AIRCRAFT_ON_GROUND, 1.0);
        frame();
        EXPECT_EQ(lamp(), lamp_value(lamp_picture::green));
        host.take();
    }

    // A launch started from the green lamp, after its first frame.
    void pull()
    {
        ready();
        start();
        frame();
        host.take();
    }

    void release()
    {
        host.set(PLANE_ALTITUDE, 100000.0);
        frame();
        host.take();
        host.set(PLANE_ALTITUDE, 0.0);
    }

    void release_done()
    {
        host.set(ENGINE1_THROTTLE_LEVER_POS, 0.0);
        host.set(ENGINE1_MIXTURE_LEVER_POS, 0.0);
        frame();
        host.take();
    }

    // Frames of ms each until one sends the release burst; its 1-based number.
    int frames_until_release(int limit, int64_t ms)
    {
        for (int n = 1; n <= limit; ++n) {
            frame(ms);
            if (contains(host.take_events(), "65777 0"))
                return n;
        }
        return -1;
    }
};

TEST(Launch, LampTurnsGreenOnlyWithTheStartGateAndStaysGreen)
{
    Panel p;
    EXPECT_EQ(p.frame(), 0.0);
    EXPECT_EQ(p.lamp(), lamp_value(lamp_picture::off));
    EXPECT_EQ(p.start(), static_cast<uint32_t>(MOUSE_LEFTSINGLE));
    EXPECT_TRUE(p.host.take_events().empty());
    EXPECT_EQ(p.frame(), 0.0) << "a refused start leaves the lever down";

    p.host.set(AIRCRAFT_ON_GROUND, 1.0);
    p.frame();
    EXPECT_EQ(p.lamp(), lamp_value(lamp_picture::green));
    p.host.set(AIRCRAFT_ON_GROUND, 0.0);
    p.frame();
    EXPECT_EQ(p.lamp(), lamp_value(lamp_picture::green)) << "nothing but a start leaves ready";
    p.host.take();
    p.start();
    EXPECT_EQ(p.host.take(), Lines{"read " + std::to_string(AIRCRAFT_ON_GROUND)});
    EXPECT_EQ(p.frame(), 0.0);
}

TEST(Launch, StartSendsTheBurstAndTheGroundAltitudeEvent)
{
    const struct {
        double raw_ground;
        Lines ground_event;
    } cases[] = {
        {100.7 * 256.0, {"65694 -302"}},
        {0.0, {}},
        {-512.0, {}},
        // above 0 as a quotient though 0 once held at single precision
        {1e-44, {"65694 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw_ground);
        Panel p;
        p.ready();
        p.host.set(GROUND_ALTITUDE, c.raw_ground);
        p.start();
        const Lines log = p.host.take();
        EXPECT_EQ(events(log), START_BURST + c.ground_event);
        EXPECT_EQ(sounds(log), (Lines{"sound volume 0x1400 0", "sound play 0x1400 -> 1"}));
        EXPECT_EQ(p.frame(), 1.0);
        EXPECT_EQ(p.lamp(), lamp_value(lamp_picture::yellow));
    }
}

TEST(Launch, ASecondStartDuringPullOrReleaseIsRefused)
{
    Panel p;
    p.pull();
    p.start();
    EXPECT_TRUE(p.host.take_events().empty());
    p.release();
    p.start();
    EXPECT_TRUE(p.host.take_events().empty());
    EXPECT_EQ(p.frame(), 1.0);
}

TEST(Launch, SpeedMarginSteadyOrBlinkingWithTheWarningTone)
{
    // With ref 0 knots, this speed is exactly 1.0 km/h once held at single precision.
    const double one_kmh_in_knots = 1.0 / 1.852;
    ASSERT_EQ(static_cast<float>(one_kmh_in_knots * 1.852), 1.0f);
    const struct {
        double speed, ref;
        bool met;
    } cases[] = {
        {100.0, 50.0, true}, {one_kmh_in_knots, 0.0, false}, {0.55, 0.0, true}, {50.0, 50.0, false},
        {0.0, 10.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        Panel p;
        p.host.set(AIRSPEED, c.speed);
        p.host.set(AMBIENT_WIND_VEL, c.ref);
        p.ready();
        p.start();
        p.host.take();
        // the start restarts the half-period; the flips come after more than 500 ms
        std::vector<double> lamps;
        std::vector<bool> toned;
        for (int64_t wait : {400, 100, 1, 500, 1}) {
            p.frame(wait);
            lamps.push_back(p.lamp());
            const Lines played = sounds(p.host.take());
            toned.push_back(!played.empty());
            if (!played.empty()) {
                EXPECT_EQ(played, (Lines{"sound volume 0x1600 -800", "sound play 0x1600 -> 1"}));
            }
        }
        const double lit = lamp_value(lamp_picture::yellow), dark = lamp_value(lamp_picture::off);
        if (c.met) {
            EXPECT_EQ(lamps, (std::vector<double>{lit, lit, lit, lit, lit}));
            EXPECT_EQ(toned, (std::vector<bool>{false, false, false, false, false}));
        } else {
            const double a = lamps[0], b = a == lit ? dark : lit;
            EXPECT_TRUE(a == lit || a == dark) << a;
            EXPECT_EQ(lamps, (std::vector<double>{a, a, b, b, a}));
            for (size_t i = 0; i < lamps.size(); ++i)
                EXPECT_EQ(toned[i], lamps[i] == lit) << "the tone sounds in the lit halves only";
        }
    }
}

TEST(Launch, ReleaseByHeightAboveGroundPlusReleaseHeight)
{
    Panel p;
    p.ready();
    p.host.set(GROUND_ALTITUDE, 100.0 * 256.0);
    p.start();
    p.host.set(PLANE_ALTITUDE, 550.0);  // exactly ground + 450: no release
    p.frame();
    EXPECT_EQ(p.lamp(), lamp_value(lamp_picture::yellow));
    p.host.take();
    p.host.set(PLANE_ALTITUDE, 550.0000001);
    p.frame();
    EXPECT_EQ(p.lamp(), lamp_value(lamp_picture::red));
    const Lines log = p.host.take();
    EXPECT_EQ(events(log), RELEASE_BURST + Lines{"65694 0"});
    EXPECT_EQ(sounds(log), (Lines{"sound volume 0x1500 -800", "sound play 0x1500 -> 1"}));
}

TEST(Launch, ReleaseByTimeInEachHeightBand)
{
    const struct {
        int clicks;  // on the selector, from 450 m: positive up, negative down
        int release_second;
    } cases[] = {
        {-15, 51}, {-8, 51}, {-7, 66}, {7, 66}, {8, 71}, {15, 71},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicks);
        Panel p;
        for (int i = 0; i < (c.clicks < 0 ? -c.clicks : c.clicks); ++i)
            p.host.click("setup", c.clicks < 0 ? 3 : 2);
        p.ready();
        p.start();
        // each 1001 ms frame counts one second after the release tests, so the frame
        // that first sees second s is frame s + 1
        EXPECT_EQ(p.frames_until_release(100, 1001), c.release_second + 1);
    }
}

TEST(Launch, ExactPeriodsDoNotFire)
{
    Panel p;
    p.pull();
    p.release();  // a first burst went out
    EXPECT_EQ(p.frames_until_release(1, 300), -1) << "300 ms is not more than 300";
    EXPECT_EQ(p.frames_until_release(1, 1), 1);
}

TEST(Launch, ASecondIsCountedAfterMoreThan1000Ms)
{
    Panel p;
    p.ready();
    p.start();
    p.frame(1000);
    EXPECT_EQ(p.host.display_texts()[3], "       0");
    p.frame(1);
    EXPECT_EQ(p.host.display_texts()[3], "       1");
}

TEST(Launch, ReleaseDoneThenFifteenSecondTail)
{
    Panel p;
    p.host.set(VERTICAL_SPEED,
               16777219.0 / 15.0);  // p = 16777219, which single precision makes 16777220
    p.pull();
    p.release();
    p.host.set(ENGINE1_THROTTLE_LEVER_POS, 0.0);
    p.host.set(ENGINE1_MIXTURE_LEVER_POS, 0.0);
    p.frame(1001);
    EXPECT_EQ(events(p.host.take()), RELEASE_BURST + END_PAIR + Lines{"65694 16777219"});
    // the release was done at second 0; the frame that sees second 15 drops the lever
    for (int s = 1; s < 15; ++s) {
        EXPECT_EQ(p.frame(1001), 1.0);
        EXPECT_EQ(p.lamp(), lamp_value(lamp_picture::red));
        EXPECT_EQ(events(p.host.take()), Lines{"65694 16777219"});
    }
    EXPECT_EQ(p.frame(1001), 0.0);
    EXPECT_EQ(p.lamp(), lamp_value(lamp_picture::off));
    const Lines last = p.host.take();
    EXPECT_EQ(events(last), (Lines{"65694 16777219", "65694 16777220"}));
    EXPECT_TRUE(sounds(last).empty()) << "the lever falls back without a click";
    // the next frame may turn the lamp green again
    p.frame();
    EXPECT_EQ(p.lamp(), lamp_value(lamp_picture::green));
}

TEST(Launch, AnUnfinishedReleaseKeepsTheLeverUpPastTheOldTailMark)
{
    // After load the last release was "done" at second 0; a release that is not yet
    // reported done must not end 15 seconds into the next launch.
    Panel p;
    p.pull();
    p.release();
    for (int s = 0; s < 30; ++s) {
        EXPECT_EQ(p.frame(1001), 1.0);
        EXPECT_EQ(p.lamp(), lamp_value(lamp_picture::red));
    }
    p.host.take();
    p.release_done();
}

TEST(Launch, StopAbortsEveryPhaseAndNothingInIdleOrReady)
{
    enum Phase { IDLE, READY, PULL, RELEASE, TAIL };
    for (Phase phase : {IDLE, READY, PULL, RELEASE, TAIL}) {
        SCOPED_TRACE(phase);
        Panel p;
        if (phase == READY)
            p.ready();
        if (phase >= PULL)
            p.pull();
        if (phase >= RELEASE)
            p.release();
        if (phase == TAIL)
            p.release_done();
        const double lamp_before = p.lamp();
        p.stop();
        const Lines log = p.host.take();
        if (phase <= READY) {
            EXPECT_TRUE(events(log).empty());
            EXPECT_TRUE(sounds(log).empty());
            EXPECT_EQ(p.lamp(), lamp_before);
        } else {
            EXPECT_EQ(events(log), ABORT_BURST);
            EXPECT_EQ(sounds(log), (Lines{"sound volume 0x1400 0", "sound play 0x1400 -> 1"}));
            EXPECT_EQ(p.lamp(), lamp_value(lamp_picture::off));
        }
        EXPECT_EQ(p.frame(), 0.0);
    }
}

TEST(Launch, StartDuringTheTailRestartsWithoutClickOrReleaseSound)
{
    Panel p;
    p.pull();
    p.release();
    p.release_done();
    p.frame(1001);
    p.host.take();
    p.start();
    const Lines log = p.host.take();
    EXPECT_EQ(events(log), START_BURST);
    EXPECT_TRUE(sounds(log).empty());
    EXPECT_EQ(p.lamp(), lamp_value(lamp_picture::red)) << "red until the first frame";
    EXPECT_EQ(p.frame(), 1.0);
    EXPECT_EQ(p.lamp(), lamp_value(lamp_picture::yellow));
    p.host.set(ENGINE1_THROTTLE_LEVER_POS, 1.0);
    p.host.set(PLANE_ALTITUDE, 100000.0);
    p.frame();
    EXPECT_FALSE(contains(sounds(p.host.take()), "sound play 0x1500 -> 1"))
        << "the release sound went with the first launch";
    EXPECT_EQ(p.lamp(), lamp_value(lamp_picture::red));
    EXPECT_EQ(p.host.display_texts()[3], "       0") << "seconds start again from 0";
}

// The tone goes with the pull, red lamp or not, and never with the release tail.
TEST(Launch, TheWarningToneSoundsInPullAndReleaseFramesAndNeverInTheTail)
{
    // Over a second of frames: whether the tone was requested, and whether in a frame
    // that left the lamp red.
    struct Heard {
        bool any = false;
        bool under_red = false;
    };
    const auto listen = [](Panel& p) {
        Heard heard;
        for (int n = 0; n < 50; ++n) {
            p.frame(20);
            if (contains(sounds(p.host.take()), "sound play 0x1600 -> 1")) {
                heard.any = true;
                heard.under_red = heard.under_red || p.lamp() == lamp_value(lamp_picture::red);
            }
        }
        return heard;
    };
    Panel p;
    p.host.set(AIRSPEED, 0.0);  // the margin is never met
    p.pull();
    EXPECT_TRUE(listen(p).any);
    p.host.set(PLANE_ALTITUDE, 100000.0);  // released, not yet reported done
    p.frame();                             // the release frame itself still begins as a pull frame
    p.host.take();
    EXPECT_TRUE(listen(p).under_red);
    p.host.set(PLANE_ALTITUDE, 0.0);
    p.release_done();
    EXPECT_FALSE(listen(p).any);
}

// A read of one record never refreshes the other, so each keeps its own last value.
TEST(Launch, TheReleaseTestAndTheDisplayReadTokens128And130ThroughRecordsOfTheirOwn)
{
    Panel p;
    p.pull();
    p.host.read_records.clear();
    p.host.display_texts();
    const auto display = p.host.read_records;
    p.host.read_records.clear();
    p.release();
    const auto release_test = p.host.read_records;
    for (const uint32_t token : {128u, 130u}) {
        ASSERT_EQ(display.at(token).size(), 1u) << token;
        ASSERT_EQ(release_test.at(token).size(), 1u) << token;
        EXPECT_NE(*display.at(token).begin(), *release_test.at(token).begin()) << token;
    }
}

TEST(LampLatch, ClicksOnTheGreenLampEvenOutAtTheStart)
{
    const struct {
        int clicks;
        Lines from_clicks, from_first_frame;
    } cases[] = {
        {0, {}, {}},
        {1, {"65907 0"}, {"65907 0"}},
        {2, {"65907 0", "65907 0"}, {}},
        {3, {"65907 0", "65907 0", "65907 0"}, {"65907 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicks);
        Panel p;
        p.ready();
        for (int i = 0; i < c.clicks; ++i)
            EXPECT_EQ(p.host.click("lamp", 2), static_cast<uint32_t>(MOUSE_LEFTSINGLE));
        EXPECT_EQ(p.host.take_events(), c.from_clicks);
        p.start();
        p.host.take();
        p.frame();
        EXPECT_EQ(p.host.take_events(), c.from_first_frame);
        p.frame();
        EXPECT_TRUE(p.host.take_events().empty());
    }
}

TEST(LampLatch, ClicksOnALampThatIsNotGreenDoNothing)
{
    Panel p;
    p.host.click("lamp", 2);  // off
    p.pull();
    p.host.click("lamp", 2);  // yellow
    p.release();
    p.host.click("lamp", 2);  // red
    EXPECT_TRUE(p.host.take_events().empty());
}

TEST(Launch, ClockStepsPauseOrFireOnce)
{
    Panel p;
    p.pull();
    p.frame(-60000);  // the user sets the clock back a minute
    EXPECT_EQ(p.host.display_texts()[3], "       0");
    p.frame(59000);
    EXPECT_EQ(p.host.display_texts()[3], "       0") << "paused until the clock passes the stamp";
    p.frame(3600000);  // and an hour forward counts one second only
    EXPECT_EQ(p.host.display_texts()[3], "       1");
}

}  // namespace
