#include "bench/app/commands.h"
#include "bench/core/script.h"
#include "bench/model/flight_model.h"
#include "module/key_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tarnwick::bench {
namespace {

// The bursts as the module sends them.
const std::vector<uint32_t> start_burst = {
    KEY_ELEVATOR_SET,       KEY_ELEVATOR_TRIM_SET, KEY_AILERON_SET,      KEY_AILERON_TRIM_LEFT,
    KEY_AILERON_TRIM_RIGHT, KEY_RUDDER_SET,        KEY_RUDDER_TRIM_LEFT, KEY_RUDDER_TRIM_RIGHT,
    KEY_SPOILERS_OFF,       KEY_ENGINE_AUTO_START, KEY_THROTTLE_FULL};
const std::vector<uint32_t> release_burst = {KEY_ENGINE_AUTO_SHUTDOWN, KEY_MIXTURE_DECR,
                                             KEY_THROTTLE_DECR};
const std::vector<uint32_t> abort_burst = {
    KEY_ENGINE_AUTO_SHUTDOWN, KEY_MIXTURE_LEAN, KEY_THROTTLE_CUT, KEY_ENGINE_AUTO_START,
    KEY_THROTTLE_FULL,        KEY_SPOILERS_OFF, KEY_MIXTURE_LEAN, KEY_THROTTLE_CUT};

void send(FlightModel& model, const std::vector<uint32_t>& events)
{
    for (const uint32_t id : events) {
        model.key_event(id, 0);
    }
}

double var(const FlightModel& model, uint32_t token)
{
    const auto value = model.value(token);
    EXPECT_TRUE(value.has_value()) << "token " << token;
    return value.value_or(-1.0);
}

// Flies 50 ms frames until `done` or `limit_s`; false if the limit came first.
template <class Done>
bool fly_until(FlightModel& model, Done done, double limit_s = 200.0)
{
    while (!done(model)) {
        if (model.time_s() > limit_s) {
            return false;
        }
        model.advance(50);
    }
    return true;
}

TEST(FlightModel, StartGateOpensOnlyAtRestWithTheCableOn)
{
    FlightModel resting;
    resting.advance(5000);
    EXPECT_EQ(var(resting, 60), 1.0);

    FlightModel pulled;
    send(pulled, start_burst);
    pulled.advance(50);
    EXPECT_EQ(var(pulled, 60), 0.0) << "rolling";
    ASSERT_TRUE(fly_until(pulled, [](const FlightModel& m) { return m.height_m() > 100.0; }));
    EXPECT_EQ(var(pulled, 60), 0.0) << "climbing";

    // Cable dropped on the ground before any pull: the glider rests but cannot start.
    FlightModel unhooked;
    send(unhooked, release_burst);
    send(unhooked, start_burst);
    unhooked.advance(5000);
    EXPECT_EQ(var(unhooked, 60), 0.0);
    EXPECT_EQ(unhooked.distance_m(), 0.0) << "the winch must not pull without a cable";
}

TEST(FlightModel, LaunchWithoutReleaseTopsOutInItsBandAndBackReleases)
{
    FlightModel model;
    send(model, start_burst);
    double top = 0.0;
    while (model.hooked() && model.time_s() < 120.0) {
        model.advance(50);
        top = std::max(top, model.height_m());
    }
    ASSERT_FALSE(model.hooked()) << "the back release never opened";
    EXPECT_GE(top, 500.0);
    EXPECT_LE(top, 540.0);
    EXPECT_GE(model.cable_angle_deg(), 80.0);
    EXPECT_EQ(var(model, 128), 0.0);
    EXPECT_EQ(var(model, 130), 0.0);
    EXPECT_EQ(model.phase(), FlightModel::Phase::free_flight);
}

struct ReleaseCase {
    double release_m;
    double headwind_kmh;
    double earliest_s;
    double latest_s;
};

TEST(FlightModel, SelectableReleaseHeightsAreReached)
{
    for (const ReleaseCase& c :
         {ReleaseCase{300.0, 0.0, 20.0, 28.0}, ReleaseCase{450.0, 0.0, 30.0, 38.0},
          ReleaseCase{600.0, 20.0, 42.0, 50.0}}) {
        SCOPED_TRACE(c.release_m);
        WinchSite site;
        site.headwind_kmh = c.headwind_kmh;
        FlightModel model(site);
        send(model, start_burst);
        ASSERT_TRUE(fly_until(model, [&](const FlightModel& m) {
            return m.height_m() > c.release_m || !m.hooked();
        }));
        ASSERT_TRUE(model.hooked()) << "cable lost at " << model.height_m() << " m";
        EXPECT_GE(model.time_s(), c.earliest_s);
        EXPECT_LE(model.time_s(), c.latest_s);
        EXPECT_NE(var(model, 128), 0.0);
        EXPECT_NE(var(model, 130), 0.0);

        send(model, release_burst);
        EXPECT_EQ(var(model, 128), 0.0);
        EXPECT_EQ(var(model, 130), 0.0);
        // Flies on: the zoom after the release, then a gentle glide at about 90 km/h.
        model.advance(20000);
        EXPECT_EQ(model.phase(), FlightModel::Phase::free_flight);
        EXPECT_NEAR(model.airspeed_kmh(), 90.0, 2.0);
        EXPECT_GT(model.height_m(), c.release_m - 20.0);
        EXPECT_LT(model.vertical_speed_ms(), 0.0);
        EXPECT_EQ(var(model, 128), 0.0);
        EXPECT_EQ(var(model, 130), 0.0);
    }
}

TEST(FlightModel, AbortDropsTheCableOnTheGroundAndInTheAir)
{
    for (const double abort_height : {0.0, 40.0}) {
        SCOPED_TRACE(abort_height);
        FlightModel model;
        send(model, start_burst);
        model.advance(1500);  // rolling
        ASSERT_TRUE(
            fly_until(model, [&](const FlightModel& m) { return m.height_m() >= abort_height; }));
        send(model, abort_burst);  // its KEY_THROTTLE_FULL must not pull again
        EXPECT_FALSE(model.hooked());
        EXPECT_EQ(var(model, 128), 0.0);
        EXPECT_EQ(var(model, 130), 0.0);
        ASSERT_TRUE(fly_until(model, [](const FlightModel& m) {
            return m.phase() == FlightModel::Phase::landed && m.airspeed_kmh() == 0.0;
        }));
        EXPECT_EQ(model.height_m(), 0.0);
        EXPECT_EQ(var(model, 60), 0.0) << "no cable, no start";
    }
}

TEST(FlightModel, SpeedRisesThroughTheReferenceThenHoldsTheLaunchSpeed)
{
    FlightModel model;
    send(model, start_burst);
    const double reference_kmh = var(model, 343) * 1.852;
    EXPECT_NEAR(reference_kmh, 95.0, 1e-9);

    // The module's margin: the lamp goes steady once the speed beats the reference by 1 km/h.
    ASSERT_TRUE(fly_until(
        model, [&](const FlightModel& m) { return var(m, 61) * 1.852 > reference_kmh + 1.0; }));
    EXPECT_GT(model.time_s(), 2.0) << "too slow a start would not blink";
    EXPECT_LT(model.time_s(), 6.0);

    bool climbing = false;
    double slowest = 1e9;
    double fastest = 0.0;
    while (model.hooked() && model.time_s() < 120.0) {
        model.advance(50);
        climbing = climbing || model.climb_angle_deg() >= 20.0;
        if (climbing && model.hooked()) {
            slowest = std::min(slowest, model.airspeed_kmh());
            fastest = std::max(fastest, model.airspeed_kmh());
            EXPECT_GE(model.load_factor(), 1.0);
            EXPECT_LE(model.load_factor(), 2.5);
            EXPECT_LE(model.tension_n(), WinchSite{}.max_tension_n);
        }
    }
    ASSERT_TRUE(climbing);
    EXPECT_GE(slowest, 100.0);
    EXPECT_LE(fastest, 110.0);
}

TEST(FlightModel, VariablesTellOneConsistentStory)
{
    FlightModel model;
    EXPECT_EQ(var(model, 2), 120.0 * 256.0);
    EXPECT_EQ(var(model, 335), 2.0);
    EXPECT_EQ(var(model, 130), 1200.0);
    EXPECT_FALSE(model.value(1).has_value());
    EXPECT_FALSE(model.value(129).has_value());

    send(model, start_burst);
    ASSERT_TRUE(fly_until(model, [](const FlightModel& m) { return m.height_m() > 200.0; }));
    EXPECT_DOUBLE_EQ(var(model, 73), 120.0 + model.height_m());
    EXPECT_DOUBLE_EQ(var(model, 61) * 1.852, model.airspeed_kmh());
    EXPECT_DOUBLE_EQ(var(model, 135), model.vertical_speed_ms() * 60.0 / 0.3048);
    EXPECT_GT(var(model, 135), 2000.0) << "a winch climb is steep";
    EXPECT_DOUBLE_EQ(var(model, 65) / 256.0, model.pitch_deg());
    EXPECT_GT(model.pitch_deg(), model.climb_angle_deg())
        << "the wing flies at a positive angle of attack";
    EXPECT_EQ(var(model, 782), model.load_factor());
    EXPECT_EQ(var(model, 128), model.tension_n());
    EXPECT_GT(model.tension_n(), 0.0);
    EXPECT_LT(var(model, 130), 1200.0);
    EXPECT_GT(var(model, 130), model.height_m());
}

TEST(FlightModel, FrameLengthDoesNotChangeTheFlight)
{
    // Events at the same instants, frames of different lengths: the same bits.
    auto fly = [](std::initializer_list<int64_t> frames_ms) {
        FlightModel model;
        model.advance(2000);
        send(model, start_burst);
        int64_t flown = 0;
        while (flown < 30000) {
            for (const int64_t ms : frames_ms) {
                model.advance(ms);
                flown += ms;
            }
        }
        return model;
    };
    const FlightModel even = fly({50});
    for (const FlightModel& other : {fly({30000}), fly({7, 13}), fly({1}), fly({0, 1000})}) {
        EXPECT_EQ(other.height_m(), even.height_m());
        EXPECT_EQ(other.airspeed_kmh(), even.airspeed_kmh());
        EXPECT_EQ(other.distance_m(), even.distance_m());
        EXPECT_EQ(other.load_factor(), even.load_factor());
    }

    FlightModel moved_back = fly({50});
    moved_back.advance(-3000);
    EXPECT_EQ(moved_back.height_m(), even.height_m()) << "a clock moved back flies no time";
}

// The model's state as its values show it, bit for bit.
std::vector<double> values(const FlightModel& model)
{
    std::vector<double> all;
    for (const uint32_t token : FlightModel::tokens) {
        all.push_back(var(model, token));
    }
    all.push_back(model.distance_m());
    return all;
}

TEST(FlightModel, EveryFlightComesToRestAndThenAnyFrameLengthPassesAtOnce)
{
    // Whatever the wind and wherever the cable goes (released early, late, or by the
    // back release), the glider lands and stops within the hour; after that a frame of
    // any length changes nothing and costs nothing.
    for (const double headwind : {-20.0, 0.0, 25.0, 60.0}) {
        for (const std::optional<double> release_s :
             {std::optional(4.0), std::optional(20.0), std::optional<double>()}) {
            SCOPED_TRACE(std::to_string(headwind) + " km/h, release after " +
                         std::to_string(release_s.value_or(-1)));
            WinchSite site;
            site.headwind_kmh = headwind;
            FlightModel model(site);
            send(model, start_burst);
            if (release_s) {
                ASSERT_TRUE(fly_until(
                    model, [&](const FlightModel& m) { return m.time_s() >= *release_s; }));
                send(model, release_burst);
            }
            model.advance(3'600'000);
            EXPECT_EQ(model.phase(), FlightModel::Phase::landed);
            EXPECT_DOUBLE_EQ(model.airspeed_kmh(), headwind) << "stopped: the airspeed is the wind";
            EXPECT_EQ(var(model, 61), std::max(0.0, headwind) / 1.852)
                << "the indicator reads no flow from behind";
            const auto rested = values(model);
            const double rested_s = model.time_s();
            model.advance(int64_t{1} << 60);  // a frame of 36 million years
            EXPECT_EQ(values(model), rested);
            EXPECT_GT(model.time_s(), rested_s + 1e15);
        }
    }
}

TEST(FlightModel, AFrameThatPassesAtOnceGivesTheBitsOfSmallFrames)
{
    for (const bool launched : {false, true}) {
        SCOPED_TRACE(launched ? "after a launch" : "at rest on the start");
        FlightModel stepped;
        FlightModel jumped;
        for (FlightModel* model : {&stepped, &jumped}) {
            if (launched) {
                send(*model, start_burst);
            }
        }
        for (int i = 0; i < 2 * 3600 * 20; ++i) {
            stepped.advance(50);
        }
        jumped.advance(2 * 3600 * 1000);
        EXPECT_EQ(values(jumped), values(stepped));
        EXPECT_EQ(jumped.time_s(), stepped.time_s());
        EXPECT_EQ(jumped.phase(),
                  launched ? FlightModel::Phase::landed : FlightModel::Phase::hooked_at_rest);
    }
}

TEST(ModelCommand, WinchWithOptionalHeadwindOrOff)
{
    const auto model = [](std::vector<std::string> words) {
        return std::get<command::Model>(parse_command(words));
    };
    EXPECT_TRUE(model({"model", "winch"}).on);
    EXPECT_EQ(model({"model", "winch"}).headwind_kmh, 0.0);
    EXPECT_EQ(model({"model", "winch", "20"}).headwind_kmh, 20.0);
    EXPECT_EQ(model({"model", "winch", "-2e1"}).headwind_kmh, -20.0);
    EXPECT_FALSE(model({"model", "off"}).on);

    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"model"},
                                               {"model", "glider"},
                                               {"model", "off", "3"},
                                               {"model", "winch", "fresh"},
                                               {"model", "winch", "60.5"},
                                               {"model", "winch", "nan"},
                                               {"model", "winch", "1", "2"}}) {
        EXPECT_THROW(parse_command(bad), ScriptError) << join_words(bad);
    }
}

}  // namespace
}  // namespace tarnwick::bench
