#include "bench/app/commands.h"
#include "bench/core/script.h"
#include "bench/model/flight_link.h"
#include "bench/model/flight_model.h"
#include "module/key_events.h"
#include "tests/unit/bench_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Sends the release burst every 300 ms, as the module does, until both levers read 0.
int wind_down(FlightModel& model)
{
    int bursts = 0;
    while (var(model, 128) != 0.0 || var(model, 130) != 0.0) {
        send(model, release_burst);
        ++bursts;
        model.advance(300);
        if (bursts > 100) {
            break;
        }
    }
    return bursts;
}

TEST(FlightModel, OnGroundUntilLiftOffAndAgainAfterTheLanding)
{
    FlightModel model;
    model.advance(5000);
    EXPECT_EQ(var(model, 60), 1.0) << "at rest on the start";
    EXPECT_EQ(model.phase(), FlightModel::Phase::hooked_at_rest) << "no pull without the engine";

    send(model, start_burst);
    model.advance(500);
    EXPECT_EQ(model.phase(), FlightModel::Phase::ground_run);
    EXPECT_EQ(var(model, 60), 1.0) << "rolling";
    ASSERT_TRUE(fly_until(model, [](const FlightModel& m) { return m.height_m() > 100.0; }));
    EXPECT_EQ(var(model, 60), 0.0) << "climbing";
    send(model, release_burst);
    ASSERT_TRUE(fly_until(
        model, [](const FlightModel& m) { return m.phase() == FlightModel::Phase::landed; },
        3600.0));
    EXPECT_EQ(var(model, 60), 1.0) << "landed";

    // The cable dropped before any pull: the engine runs, nothing pulls the glider.
    FlightModel unhooked;
    send(unhooked, release_burst);
    send(unhooked, start_burst);
    unhooked.advance(5000);
    EXPECT_EQ(var(unhooked, 60), 1.0);
    EXPECT_EQ(var(unhooked, 135), 16384.0) << "the engine runs";
    EXPECT_EQ(unhooked.distance_m(), 0.0) << "the winch must not pull without a cable";
}

// One key event after a prelude, and what it leaves in the model.
struct KeyCase {
    const char* what;
    std::vector<std::pair<uint32_t, int32_t>> prelude;
    uint32_t id;
    int32_t value;
    double (*read)(const FlightModel&);
    double expected;
};

TEST(FlightModel, KeyEventsActAsTheHosts)
{
    constexpr double travel = FlightModel::elevator_travel;
    const auto throttle = [](const FlightModel& m) {
        return m.throttle();
    };
    const auto mixture = [](const FlightModel& m) {
        return m.mixture();
    };
    const auto running = [](const FlightModel& m) {
        return m.engine_running() ? 1.0 : 0.0;
    };
    const auto hooked = [](const FlightModel& m) {
        return m.hooked() ? 1.0 : 0.0;
    };
    const auto elevator = [](const FlightModel& m) {
        return m.elevator_rad();
    };
    const auto panel = [](const FlightModel& m) {
        return m.panel_window_2_open() ? 1.0 : 0.0;
    };
    const auto aileron = [](const FlightModel& m) {
        return m.aileron();
    };
    const auto rudder = [](const FlightModel& m) {
        return m.rudder();
    };
    const auto elevator_trim = [](const FlightModel& m) {
        return m.elevator_trim();
    };
    const auto aileron_trim = [](const FlightModel& m) {
        return m.aileron_trim();
    };
    const auto rudder_trim = [](const FlightModel& m) {
        return m.rudder_trim();
    };
    const std::pair<uint32_t, int32_t> full{KEY_THROTTLE_FULL, 0};
    const std::pair<uint32_t, int32_t> start{KEY_ENGINE_AUTO_START, 0};
    const std::pair<uint32_t, int32_t> decr{KEY_THROTTLE_DECR, 0};
    const std::vector<KeyCase> cases = {
        {"full throttle", {}, KEY_THROTTLE_FULL, 0, throttle, 16384.0},
        {"throttle a step down", {full}, KEY_THROTTLE_DECR, 0, throttle, 15360.0},
        {"throttle steps stop at 0", {full, decr}, KEY_THROTTLE_DECR, 0, throttle, 14336.0},
        {"throttle step at 0", {}, KEY_THROTTLE_DECR, 0, throttle, 0.0},
        {"throttle cut", {full}, KEY_THROTTLE_CUT, 0, throttle, 0.0},
        {"auto-start: mixture full rich", {}, KEY_ENGINE_AUTO_START, 0, mixture, 16384.0},
        {"auto-start: engine runs", {}, KEY_ENGINE_AUTO_START, 0, running, 1.0},
        {"mixture a step down", {start}, KEY_MIXTURE_DECR, 0, mixture, 15360.0},
        {"mixture lean", {start}, KEY_MIXTURE_LEAN, 0, mixture, 0.0},
        {"mixture lean stops the engine", {start}, KEY_MIXTURE_LEAN, 0, running, 0.0},
        {"auto-shutdown stops the engine", {start}, KEY_ENGINE_AUTO_SHUTDOWN, 0, running, 0.0},
        {"auto-shutdown opens the hook", {start}, KEY_ENGINE_AUTO_SHUTDOWN, 0, hooked, 0.0},
        {"auto-shutdown leaves the throttle",
         {full},
         KEY_ENGINE_AUTO_SHUTDOWN,
         0,
         throttle,
         16384.0},
        {"elevator half pushed", {}, KEY_ELEVATOR_SET, 8192, elevator, 8192.0 / 16383.0 * travel},
        {"elevator full back", {}, KEY_ELEVATOR_SET, -16383, elevator, -travel},
        {"elevator beyond full forward", {}, KEY_ELEVATOR_SET, 69120, elevator, travel},
        {"elevator beyond full back", {}, KEY_ELEVATOR_SET, -360000, elevator, -travel},
        {"elevator centred", {{KEY_ELEVATOR_SET, 5000}}, KEY_ELEVATOR_SET, 0, elevator, 0.0},
        {"aileron", {}, KEY_AILERON_SET, -8192, aileron, -8192.0 / 16383.0},
        {"rudder", {}, KEY_RUDDER_SET, 16383, rudder, 1.0},
        {"elevator trim", {}, KEY_ELEVATOR_TRIM_SET, 4096, elevator_trim, 4096.0 / 16383.0},
        {"aileron trim left", {}, KEY_AILERON_TRIM_LEFT, 0, aileron_trim, -1.0 / 64.0},
        {"aileron trim right", {}, KEY_AILERON_TRIM_RIGHT, 0, aileron_trim, 1.0 / 64.0},
        {"rudder trim left", {}, KEY_RUDDER_TRIM_LEFT, 0, rudder_trim, -1.0 / 64.0},
        {"rudder trim right", {}, KEY_RUDDER_TRIM_RIGHT, 0, rudder_trim, 1.0 / 64.0},
        {"panel window 2 opens", {}, KEY_PANEL_2, 0, panel, 1.0},
        {"panel window 2 closes", {{KEY_PANEL_2, 0}}, KEY_PANEL_2, 0, panel, 0.0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        FlightModel model;
        for (const auto& [id, value] : c.prelude) {
            model.key_event(id, value);
        }
        model.key_event(c.id, c.value);
        EXPECT_EQ(c.read(model), c.expected);
    }
}

TEST(FlightModel, EngineOneIsTheWinch)
{
    FlightModel model;
    send(model, start_burst);
    EXPECT_EQ(var(model, 128), 16384.0);
    EXPECT_EQ(var(model, 130), 16384.0);
    model.advance(750);
    EXPECT_NEAR(var(model, 135), 8192.0, 200.0) << "N1 half way up after half its spool";
    EXPECT_NEAR(model.winch_pull_n(), WinchSite{}.max_tension_n * 0.5, 150.0)
        << "the pull follows throttle x N1";
    EXPECT_GT(model.distance_m(), 0.0) << "the slack is out within the second";
    model.advance(750);
    EXPECT_EQ(var(model, 135), 16384.0);
    EXPECT_EQ(model.winch_pull_n(), WinchSite{}.max_tension_n);

    // Mixture lean: no pull at once, and N1 spools down over its three seconds.
    FlightModel leaned;
    send(leaned, start_burst);
    leaned.advance(3000);
    leaned.key_event(KEY_MIXTURE_LEAN, 0);
    EXPECT_EQ(leaned.winch_pull_n(), 0.0);
    leaned.advance(1500);
    EXPECT_NEAR(var(leaned, 135), 8192.0, 200.0);
    leaned.advance(1510);
    EXPECT_EQ(var(leaned, 135), 0.0);

    // Half throttle: N1 settles between idle and full, the pull at throttle x N1.
    FlightModel half;
    send(half, {KEY_ENGINE_AUTO_START, KEY_THROTTLE_FULL});
    for (int i = 0; i < 8; ++i) {
        half.key_event(KEY_THROTTLE_DECR, 0);
    }
    half.advance(3000);
    EXPECT_DOUBLE_EQ(var(half, 135), 16384.0 * 0.6);
    EXPECT_DOUBLE_EQ(half.winch_pull_n(), WinchSite{}.max_tension_n * 0.5 * 0.6);
}

TEST(FlightModel, TheReleaseEndsThroughTheLevers)
{
    FlightModel model;
    send(model, start_burst);
    ASSERT_TRUE(fly_until(model, [](const FlightModel& m) { return m.height_m() > 300.0; }));
    EXPECT_EQ(wind_down(model), 16) << "16384 in steps of 1024";
    EXPECT_FALSE(model.hooked()) << "the first burst opened the hook";
    EXPECT_FALSE(model.engine_running());
    EXPECT_LT(var(model, 135), 16384.0) << "N1 spooling down";
    model.advance(3000);
    EXPECT_EQ(var(model, 135), 0.0);
    send(model, {KEY_MIXTURE_LEAN, KEY_THROTTLE_CUT});  // the module's end pair
    EXPECT_EQ(var(model, 128), 0.0);
    EXPECT_EQ(var(model, 130), 0.0);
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
    EXPECT_EQ(model.cable_m(), 0.0);
    EXPECT_EQ(model.tension_n(), 0.0);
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
         {ReleaseCase{300.0, 0.0, 24.0, 32.0}, ReleaseCase{450.0, 0.0, 36.0, 44.0},
          ReleaseCase{600.0, 20.0, 48.0, 58.0}}) {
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

        send(model, release_burst);
        model.key_event(KEY_ELEVATOR_SET, 69120);  // the module's push with the climb rate
        // Flies on: the zoom after the release, then a gentle glide at the approach speed.
        model.advance(20000);
        EXPECT_EQ(model.phase(), FlightModel::Phase::free_flight);
        EXPECT_NEAR(model.airspeed_kmh(), FlightModel::approach_speed_kmh, 2.0);
        EXPECT_GT(model.height_m(), c.release_m - 20.0);
        EXPECT_LT(model.vertical_speed_ms(), 0.0);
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
        send(model, abort_burst);  // its auto-start and full throttle find no cable
        EXPECT_FALSE(model.hooked());
        EXPECT_FALSE(model.engine_running()) << "its mixture lean stops the engine again";
        EXPECT_EQ(var(model, 128), 0.0);
        EXPECT_EQ(var(model, 130), 0.0);
        ASSERT_TRUE(fly_until(model, [](const FlightModel& m) {
            return m.phase() == FlightModel::Phase::landed && m.airspeed_kmh() == 0.0;
        }));
        EXPECT_EQ(model.height_m(), 0.0);
        EXPECT_EQ(var(model, 135), 0.0);
        EXPECT_EQ(var(model, 60), 1.0) << "on the ground";
    }
}

TEST(FlightModel, SpeedRisesPastTheWindThenHoldsTheLaunchSpeed)
{
    for (const double headwind : {0.0, 20.0, -20.0}) {
        SCOPED_TRACE(headwind);
        WinchSite site;
        site.headwind_kmh = headwind;
        FlightModel model(site);
        const double wind_kmh = var(model, AMBIENT_WIND_VEL) * 1.852;
        EXPECT_NEAR(wind_kmh, std::abs(headwind), 1e-9) << "the wind's speed, whichever way";
        send(model, start_burst);
        // The module's margin: the lamp goes steady once the speed beats the wind by 1 km/h.
        ASSERT_TRUE(fly_until(
            model, [&](const FlightModel& m) { return var(m, 61) * 1.852 > wind_kmh + 1.0; }));
        EXPECT_LT(model.time_s(), 2.5) << "the warning blink is over soon after the start";

        bool climbing = false;
        double slowest = 1e9;
        double fastest = 0.0;
        double steepest = 0.0;
        while (model.hooked() && model.time_s() < 120.0) {
            model.advance(50);
            climbing = climbing || model.climb_angle_deg() >= 20.0;
            EXPECT_LE(std::abs(var(model, ELEVATOR_DEFLECTION)), 0.8);
            if (climbing && model.hooked()) {
                slowest = std::min(slowest, model.airspeed_kmh());
                fastest = std::max(fastest, model.airspeed_kmh());
                steepest = std::max(steepest, var(model, 65) / 256.0);
                EXPECT_GE(model.load_factor(), 0.9);
                EXPECT_LE(model.load_factor(), 2.5);
                EXPECT_LE(model.tension_n(), WinchSite{}.max_tension_n);
            }
        }
        ASSERT_TRUE(climbing);
        EXPECT_GE(slowest, 100.0);
        EXPECT_LE(fastest, 110.0);
        EXPECT_GE(steepest, 8.0);
        EXPECT_LE(steepest, 35.0);
    }
}

TEST(FlightModel, VariablesCarryTheHostsUnits)
{
    FlightModel model;
    EXPECT_EQ(var(model, 2), 120.0 * 256.0);
    EXPECT_EQ(var(model, DISPLAY_UNITS), 2.0);
    EXPECT_EQ(var(model, 128), 0.0) << "the engine's levers closed at the start";
    EXPECT_EQ(var(model, 130), 0.0);
    EXPECT_EQ(var(model, 135), 0.0);
    EXPECT_FALSE(model.value(1).has_value());
    EXPECT_FALSE(model.value(129).has_value());

    send(model, start_burst);
    model.key_event(KEY_ELEVATOR_SET, -360);  // the start's ground-altitude event
    model.advance(1000);
    EXPECT_EQ(var(model, ELEVATOR_DEFLECTION), -360.0 / 16383.0 * FlightModel::elevator_travel)
        << "radians; the start's value holds while the pilot's stick stays still";
    ASSERT_TRUE(fly_until(model, [](const FlightModel& m) { return m.height_m() > 200.0; }));
    EXPECT_DOUBLE_EQ(var(model, 73), 120.0 + model.height_m());
    EXPECT_DOUBLE_EQ(var(model, 61) * 1.852, model.airspeed_kmh());
    EXPECT_DOUBLE_EQ(var(model, 65) / 256.0, model.vertical_speed_ms());
    EXPECT_GT(var(model, 65) / 256.0, 10.0) << "a winch climb is steep";
    EXPECT_EQ(var(model, ELEVATOR_DEFLECTION), model.elevator_rad());
    EXPECT_LT(model.elevator_rad(), -0.05) << "the pilot holds the stick back in the climb";
    EXPECT_EQ(var(model, 135), 16384.0);
    EXPECT_GT(model.pitch_deg(), model.climb_angle_deg())
        << "the wing flies at a positive angle of attack";
    EXPECT_GT(model.tension_n(), 0.0);
    EXPECT_LT(model.cable_m(), 1200.0);
    EXPECT_GT(model.cable_m(), model.height_m());
}

TEST(FlightModel, TheElevatorMovesWithKeyEventsAndWithTheStickOnlyWhenItMoves)
{
    // The release's push acts on the glider for the step after it.
    auto climbing = [] {
        FlightModel model;
        send(model, start_burst);
        EXPECT_TRUE(fly_until(model, [](const FlightModel& m) { return m.height_m() > 300.0; }));
        send(model, release_burst);
        return model;
    };
    FlightModel pushed = climbing();
    FlightModel left = climbing();
    pushed.key_event(KEY_ELEVATOR_SET, 69120);
    pushed.advance(FlightModel::step_ms);
    left.advance(FlightModel::step_ms);
    EXPECT_LT(pushed.climb_angle_deg(), left.climb_angle_deg() - 0.1);
    EXPECT_LT(pushed.load_factor(), 0.0) << "full forward: the wing pushes down";
    EXPECT_NE(pushed.elevator_rad(), FlightModel::elevator_travel) << "the pilot flies again";

    // A visitor's stick: it takes over, and a key event's value holds until it moves.
    FlightModel model = climbing();
    model.set_stick(0.25);
    EXPECT_TRUE(model.pilot_is_visitor());
    EXPECT_EQ(model.elevator_rad(), 0.25 * FlightModel::elevator_travel);
    model.key_event(KEY_ELEVATOR_SET, -16383);
    model.advance(2000);
    EXPECT_EQ(model.elevator_rad(), -FlightModel::elevator_travel) << "the model's pilot is off";
    model.set_stick(0.25);
    EXPECT_EQ(model.elevator_rad(), -FlightModel::elevator_travel) << "the stick did not move";
    model.set_stick(7.0);
    EXPECT_EQ(model.elevator_rad(), FlightModel::elevator_travel) << "full forward at most";
    const double before = model.climb_angle_deg();
    model.advance(500);
    EXPECT_LT(model.climb_angle_deg(), before - 5.0) << "the visitor's push lowers the nose";
}

struct FailureCase {
    LaunchFailure::Kind kind;
    LaunchFailure::Band band;
};

// A failure planned on the start is the launch's; once the winch pulls, a new plan waits.
TEST(FlightModel, AFailurePlannedOnTheStartIsTakenAndNotOnceTheWinchPulls)
{
    using Kind = LaunchFailure::Kind;
    FlightModel model;
    EXPECT_TRUE(model.plan_failure(LaunchFailure{Kind::cable_break, 100.0}));
    send(model, start_burst);
    model.advance(50);
    EXPECT_FALSE(model.plan_failure(LaunchFailure{}));
    EXPECT_EQ(model.planned_failure().kind, Kind::cable_break);
    ASSERT_TRUE(fly_until(model, [](const FlightModel& m) { return !m.hooked(); }));
    ASSERT_TRUE(model.failure().has_value());
    EXPECT_EQ(model.failure()->kind, Kind::cable_break);
}

TEST(FlightModel, LaunchFailuresComeAtTheirHeight)
{
    using Kind = LaunchFailure::Kind;
    using Band = LaunchFailure::Band;
    // Every kind the table lists, so a new kind is flown here as soon as it has its row.
    for (const LaunchFailure::KindRow& row : LaunchFailure::kinds) {
        const Kind kind = row.kind;
        EXPECT_FALSE(row.id.empty());
        EXPECT_FALSE(row.name.empty());
        EXPECT_TRUE(row.cable_parts || row.link_left < 1.0 || row.engine_stops ||
                    row.pull_left < 1.0)
            << row.name << " does nothing to the launch";
        for (const LaunchFailure::BandRow& band_row : LaunchFailure::bands) {
            const double height = LaunchFailure::height_for(band_row.band, 7);
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(height) + " m");
            FlightModel model({}, LaunchFailure{kind, height});
            send(model, start_burst);
            ASSERT_TRUE(fly_until(model, [](const FlightModel& m) { return !m.hooked(); }));
            ASSERT_TRUE(model.failure().has_value());
            EXPECT_EQ(model.failure()->kind, kind);
            EXPECT_GE(model.failure()->height_m, height);
            // A worn weak link parts under the first pull held above what is left of
            // it: in the full climb at once, in the hold-off below it as the pilot rotates.
            EXPECT_LT(model.failure()->height_m, height + (kind == Kind::weak_link ? 30.0 : 3.0));
            EXPECT_LE(model.failure()->time_s, model.time_s());
            if (row.engine_stops || row.pull_left < 1.0) {
                EXPECT_EQ(model.engine_running(), !row.engine_stops);
                EXPECT_EQ(var(model, 128), 16384.0) << "the levers stay where they were";
                EXPECT_GE(model.airspeed_kmh(), FlightModel::approach_speed_kmh - 1.0)
                    << "he waits for the approach speed before the release";
                EXPECT_GT(model.time_s(), model.failure()->time_s + 1.0)
                    << "the pilot releases once he has seen the speed fall and recovered";
            } else {
                EXPECT_LE(model.time_s(), model.failure()->time_s + 0.3) << "gone at once";
            }
            model.advance(3'600'000);
            EXPECT_EQ(model.phase(), FlightModel::Phase::landed);
            EXPECT_TRUE(model.at_rest());
            EXPECT_FALSE(model.first_stall().has_value()) << "the model's pilot never stalls";
        }
    }

    FlightModel planned({}, LaunchFailure{Kind::none, 0.0});
    send(planned, start_burst);
    planned.advance(60000);
    EXPECT_FALSE(planned.failure().has_value());

    // A random height is the seed's, the same every time, and within the climb.
    std::vector<double> heights;
    for (uint32_t seed = 0; seed < 50; ++seed) {
        const double height = LaunchFailure::height_for(Band::random, seed);
        EXPECT_EQ(height, LaunchFailure::height_for(Band::random, seed));
        EXPECT_GE(height, 20.0);
        EXPECT_LE(height, 300.0);
        heights.push_back(height);
    }
    std::sort(heights.begin(), heights.end());
    EXPECT_GT(std::unique(heights.begin(), heights.end()) - heights.begin(), 30);
}

TEST(FlightModel, EveryCornerOfTheSettingsFliesALaunch)
{
    for (const double headwind : {setting::headwind.min, setting::headwind.max}) {
        for (const double elevation :
             {setting::field_elevation.min, setting::field_elevation.max}) {
            for (const double cable : {setting::cable_length.min, setting::cable_length.max}) {
                SCOPED_TRACE(std::to_string(headwind) + " km/h, " + std::to_string(elevation) +
                             " m, cable " + std::to_string(cable) + " m");
                WinchSite site;
                site.headwind_kmh = headwind;
                site.field_elevation_m = elevation;
                site.cable_length_m = cable;
                FlightModel model(site);
                send(model, start_burst);
                double top = 0.0;
                while (model.hooked() && model.time_s() < 600.0) {
                    model.advance(100);
                    top = std::max(top, model.height_m());
                }
                EXPECT_FALSE(model.hooked());
                EXPECT_GT(top, cable * (headwind < 0.0 ? 0.15 : 0.25));
                EXPECT_LT(top, cable);
                model.advance(3'600'000);
                EXPECT_EQ(model.phase(), FlightModel::Phase::landed);
            }
        }
    }
    for (const SettingRange& range : setting::all) {
        EXPECT_LE(range.min, range.fallback);
        EXPECT_GE(range.max, range.fallback);
    }
    EXPECT_EQ(setting::headwind.fallback, WinchSite{}.headwind_kmh);
    EXPECT_EQ(setting::field_elevation.fallback, WinchSite{}.field_elevation_m);
    EXPECT_EQ(setting::cable_length.fallback, WinchSite{}.cable_length_m);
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
        EXPECT_EQ(other.elevator_rad(), even.elevator_rad());
        EXPECT_EQ(other.n1(), even.n1());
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
                wind_down(model);
            }
            model.advance(3'600'000);
            EXPECT_EQ(model.phase(), FlightModel::Phase::landed);
            if (release_s) {
                EXPECT_EQ(var(model, 135), 0.0) << "the engine stopped at the release";
            }
            // Stopped: the airspeed is the wind's, as the indicator reads it at the field's
            // density; it reads no flow from behind.
            const double indicated = headwind * std::sqrt(model.air_density() / 1.225);
            EXPECT_DOUBLE_EQ(model.airspeed_kmh(), indicated);
            EXPECT_DOUBLE_EQ(var(model, 61), std::max(0.0, indicated) / 1.852);
            EXPECT_TRUE(model.at_rest());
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

// What a launch shows: the ground run's peak acceleration, lift-off, and when and how
// fast the glider first reached a height.
struct LaunchFigures {
    double peak_ground_g = 0.0;
    double lift_off_s = -1.0;
    double reached_s = -1.0;
    double mean_climb_ms = 0.0;
};

LaunchFigures launch_to(const WinchSite& site, double height_m)
{
    FlightModel model(site);
    send(model, start_burst);
    LaunchFigures figures;
    while (model.hooked() && model.time_s() < 200.0) {
        model.advance(10);
        if (model.phase() == FlightModel::Phase::ground_run) {
            figures.peak_ground_g = std::max(figures.peak_ground_g, model.acceleration_g());
        }
        if (figures.lift_off_s < 0.0 && !model.on_ground()) {
            figures.lift_off_s = model.time_s();
        }
        if (model.height_m() >= height_m) {
            figures.reached_s = model.time_s();
            figures.mean_climb_ms = model.height_m() / (model.time_s() - figures.lift_off_s);
            break;
        }
    }
    return figures;
}

TEST(FlightModel, TheLaunchKeepsToPublishedFigures)
{
    const LaunchFigures calm = launch_to(WinchSite{}, 450.0);
    ASSERT_GT(calm.reached_s, 0.0);
    EXPECT_LE(calm.peak_ground_g, 1.15);
    EXPECT_GT(calm.peak_ground_g, 0.5) << "a brisk ground run";
    EXPECT_GE(calm.mean_climb_ms, 9.5);
    EXPECT_LE(calm.mean_climb_ms, 12.5);

    WinchSite breeze;
    breeze.headwind_kmh = 20.0;
    const LaunchFigures high = launch_to(breeze, 600.0);
    ASSERT_GT(high.reached_s, 0.0) << "600 m wants a breeze";
    EXPECT_LT(high.reached_s, 71.0);

    // The field's elevation thins the air: the winch driver and the pilot hold the same
    // indicated speeds, so the glider goes faster through the air and the launch differs.
    WinchSite sea;
    sea.field_elevation_m = 0.0;
    WinchSite mountain;
    mountain.field_elevation_m = 3000.0;
    EXPECT_NEAR(FlightModel(sea).air_density(), 1.225, 1e-12);
    EXPECT_NEAR(FlightModel(mountain).air_density(), 0.9093, 0.0005);  // the standard atmosphere
    const LaunchFigures low_field = launch_to(sea, 300.0);
    const LaunchFigures high_field = launch_to(mountain, 300.0);
    EXPECT_GT(std::abs(high_field.reached_s - low_field.reached_s), 1.0);
    EXPECT_GT(high_field.lift_off_s, low_field.lift_off_s) << "a longer ground run";
}

TEST(FlightModel, FullBackStickStallsAndTheStallIsRecorded)
{
    // Full back stick from the lift-off on: past the critical angle at once, the buffet
    // with it, and the launch ends with the weak link parting or the glider falling.
    FlightModel model;
    send(model, start_burst);
    ASSERT_TRUE(fly_until(model, [](const FlightModel& m) { return !m.on_ground(); }));
    double top = 0.0;
    while (model.time_s() < 120.0 && model.phase() != FlightModel::Phase::landed) {
        model.set_stick(-1.0);
        model.advance(50);
        top = std::max(top, model.height_m());
    }
    ASSERT_TRUE(model.first_stall().has_value());
    EXPECT_LT(model.first_stall()->height_m, 20.0) << "in the rotation";
    EXPECT_GT(model.first_stall()->airspeed_kmh, FlightModel::stall_speed_kmh);
    ASSERT_TRUE(model.failure().has_value());
    EXPECT_EQ(model.failure()->kind, LaunchFailure::Kind::weak_link) << "over-pulled";
    EXPECT_LT(top, 300.0);

    // The page's pilot's stick at the climb's, then the nose held high after a break.
    FlightModel held({}, LaunchFailure{LaunchFailure::Kind::cable_break, 150.0});
    send(held, start_burst);
    ASSERT_TRUE(fly_until(held, [](const FlightModel& m) { return !m.hooked(); }));
    EXPECT_FALSE(held.first_stall().has_value());
    const double height = held.height_m();
    held.set_stick(-0.9);
    bool warned = false;
    for (int i = 0; i < 100 && !held.stalled(); ++i) {
        held.advance(10);
        warned = warned || held.stall_warning();
    }
    EXPECT_TRUE(held.stalled());
    EXPECT_TRUE(warned);
    double lowest = height;
    double lowest_pitch = 90.0;
    for (int i = 0; i < 1000; ++i) {
        held.advance(10);
        lowest = std::min(lowest, held.height_m());
        lowest_pitch = std::min(lowest_pitch, held.pitch_deg());
    }
    EXPECT_LT(lowest, height - 10.0) << "height lost";
    EXPECT_LT(lowest_pitch, 0.0) << "the nose dropped";
}

TEST(FlightModel, TheWeakLinkPartsOnlyWhenOverTensionIsHeld)
{
    EXPECT_GT(WinchSite{}.max_tension_n, WinchSite{}.weak_link_n) << "the winch can break it";
    // A steep rotation at speed: the winch driver holds the speed, the tension climbs
    // past the rating and the link parts after it has been above for its moment.
    FlightModel model;
    send(model, start_burst);
    ASSERT_TRUE(fly_until(model, [](const FlightModel& m) { return m.height_m() > 100.0; }));
    double above_since = -1.0;
    while (model.hooked() && model.time_s() < 100.0) {
        model.set_stick(-0.7);
        model.advance(10);
        if (model.tension_n() > WinchSite{}.weak_link_n && above_since < 0.0) {
            above_since = model.time_s();
        }
    }
    ASSERT_FALSE(model.hooked());
    ASSERT_TRUE(model.failure().has_value());
    EXPECT_EQ(model.failure()->kind, LaunchFailure::Kind::weak_link);
    ASSERT_GT(above_since, 0.0);
    EXPECT_NEAR(model.failure()->time_s - above_since, FlightModel::weak_link_hold_s - 0.01, 0.011);

    // The model's own launch stays under the rating throughout.
    FlightModel calm;
    send(calm, start_burst);
    double most = 0.0;
    while (calm.hooked() && calm.time_s() < 100.0) {
        calm.advance(10);
        most = std::max(most, calm.tension_n());
    }
    EXPECT_FALSE(calm.failure().has_value());
    EXPECT_LT(most, WinchSite{}.weak_link_n);
}

TEST(FlightModel, ThePilotRecoversAsTaught)
{
    using Kind = LaunchFailure::Kind;
    // A break high enough for the full recovery: hands still for his moment, then the
    // nose below the approach attitude, the release only at the approach speed.
    FlightModel model({}, LaunchFailure{Kind::cable_break, 200.0});
    send(model, start_burst);
    ASSERT_TRUE(fly_until(model, [](const FlightModel& m) { return m.failure().has_value(); }));
    const double failed_s = model.failure()->time_s;
    double stick = model.stick();
    double moved_s = -1.0;
    double lowest_pitch = 90.0;
    double lowest_speed = 1000.0;
    FlightModel approach;  // a steady glide at the approach speed, for its attitude
    send(approach, start_burst);
    approach.advance(30000);
    send(approach, release_burst);
    approach.advance(40000);
    while (model.time_s() < failed_s + 15.0) {
        model.advance(10);
        if (moved_s < 0.0 && model.stick() != stick) {
            moved_s = model.time_s();
        }
        stick = model.stick();
        lowest_pitch = std::min(lowest_pitch, model.pitch_deg());
        lowest_speed = std::min(lowest_speed, model.airspeed_kmh());
    }
    EXPECT_GE(moved_s - failed_s, 0.5) << "a human's moment to see it";
    EXPECT_LE(moved_s - failed_s, 1.0);
    EXPECT_LT(lowest_pitch, approach.pitch_deg() - 10.0) << "the recovery attitude";
    EXPECT_LT(approach.pitch_deg(), 1.0) << "the glide reads about level or nose-down";
    EXPECT_GT(approach.pitch_deg(), -6.0);
    EXPECT_GT(lowest_speed, FlightModel::stall_speed_kmh);
    EXPECT_FALSE(model.first_stall().has_value());

    // Very low down he eases the back pressure to the approach attitude, no further.
    FlightModel low({}, LaunchFailure{Kind::cable_break, 25.0});
    send(low, start_burst);
    ASSERT_TRUE(fly_until(low, [](const FlightModel& m) { return m.failure().has_value(); }));
    double lowest_low = 90.0;
    while (low.phase() != FlightModel::Phase::landed && low.time_s() < 200.0) {
        low.advance(10);
        lowest_low = std::min(lowest_low, low.pitch_deg());
    }
    EXPECT_GT(lowest_low, approach.pitch_deg() - 6.0);
    EXPECT_FALSE(low.first_stall().has_value());
    low.advance(3'600'000);
    EXPECT_TRUE(low.at_rest());
    EXPECT_LT(low.distance_m(), low.field_end_m()) << "landed ahead";

    // Higher, the field ahead still takes him with the airbrakes set for what is left.
    FlightModel ahead({}, LaunchFailure{Kind::cable_break, 60.0});
    send(ahead, start_burst);
    ahead.advance(3'600'000);
    EXPECT_TRUE(ahead.at_rest());
    EXPECT_LT(ahead.distance_m(), ahead.field_end_m());
    EXPECT_GT(ahead.distance_m(), ahead.winch_distance_m()) << "using the space";
    EXPECT_GT(ahead.airbrakes(), 0.0);

    // A power fade: the pull falls to half over its seconds; he lowers the nose as the
    // speed starts to fall, before it falls far.
    FlightModel fade({}, LaunchFailure{Kind::power_fade, 150.0});
    send(fade, start_burst);
    ASSERT_TRUE(fly_until(fade, [](const FlightModel& m) { return m.failure().has_value(); }));
    EXPECT_TRUE(fade.engine_running());
    const double pull = fade.winch_pull_n();
    fade.advance(3000);
    EXPECT_LT(fade.winch_pull_n(), pull * 0.8);
    EXPECT_GT(fade.winch_pull_n(), pull * 0.5);
    double slowest = 1000.0;
    while (fade.hooked() && fade.time_s() < 100.0) {
        fade.advance(10);
        slowest = std::min(slowest, fade.airspeed_kmh());
    }
    EXPECT_GT(slowest, 85.0) << "he did not let the speed fall away";
    EXPECT_FALSE(fade.first_stall().has_value());
}

TEST(FlightModel, AirbrakesShortenTheLandingAndTheGliderComesToRest)
{
    // A break at 60 m, the model's pilot landing ahead; once released, the visitor's
    // airbrakes steepen the approach.
    auto landing = [](double airbrakes) {
        FlightModel model({}, LaunchFailure{LaunchFailure::Kind::cable_break, 60.0});
        send(model, start_burst);
        fly_until(model, [](const FlightModel& m) { return !m.hooked(); });
        model.advance(4000);
        model.set_airbrakes(airbrakes);
        model.advance(3'600'000);
        EXPECT_TRUE(model.at_rest());
        EXPECT_FALSE(model.first_stall().has_value());
        return model.distance_m();
    };
    const double shut = landing(0.0);
    const double open = landing(1.0);
    EXPECT_LT(open, shut - 300.0);
    FlightModel model;
    EXPECT_LT(open, model.field_end_m()) << "lands within the field";
    EXPECT_GT(model.field_end_m(), model.winch_distance_m());

    FlightModel closed;
    closed.set_airbrakes(2.0);
    EXPECT_EQ(closed.airbrakes(), 1.0);
    closed.key_event(KEY_SPOILERS_OFF, 0);
    EXPECT_EQ(closed.airbrakes(), 0.0) << "the start shuts them";
}

TEST(FlightModel, HookedWithoutPullTheGliderComesToRest)
{
    // The end pair during the ground run: hooked on, the engine stopped. The glider
    // slows to the wind's speed and stands; a long frame then passes at once.
    for (const double headwind : {-20.0, 0.0, 25.0}) {
        SCOPED_TRACE(headwind);
        WinchSite site;
        site.headwind_kmh = headwind;
        FlightModel model(site);
        send(model, start_burst);
        model.advance(1000);
        model.key_event(KEY_MIXTURE_LEAN, 0);
        model.key_event(KEY_THROTTLE_CUT, 0);
        model.advance(60000);
        EXPECT_TRUE(model.hooked());
        EXPECT_TRUE(model.at_rest());
        const double where = model.distance_m();
        model.advance(int64_t{1} << 60);
        EXPECT_EQ(model.distance_m(), where) << "no creeping";
    }
}

TEST(ModelLink, HandsThePageTheModelAndCopiesItsVariables)
{
    BenchHost bench;
    Host& host = bench.host;
    ModelLink link(host);
    EXPECT_EQ(link.flight(), nullptr);

    link.start({}, LaunchFailure{LaunchFailure::Kind::cable_break, 50.0});
    ASSERT_NE(link.flight(), nullptr);
    EXPECT_EQ(link.flight()->planned_failure().height_m, 50.0);
    link.key_event(KEY_THROTTLE_FULL, 0);
    link.before_frame(10);
    EXPECT_EQ(host.var(128), 16384.0);
    link.flight()->set_stick(-0.5);
    link.before_frame(10);
    EXPECT_EQ(host.var(ELEVATOR_DEFLECTION), -0.5 * FlightModel::elevator_travel);
    link.pin(ELEVATOR_DEFLECTION);
    link.flight()->set_stick(0.5);
    link.before_frame(10);
    EXPECT_EQ(host.var(ELEVATOR_DEFLECTION), -0.5 * FlightModel::elevator_travel)
        << "pinned by a var command";

    link.stop();
    EXPECT_EQ(link.flight(), nullptr);
    EXPECT_EQ(host.var(128), 16384.0) << "the variables keep their last values";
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
