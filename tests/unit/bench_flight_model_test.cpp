#include "bench/app/commands.h"
#include "bench/core/script.h"
#include "bench/model/flight_link.h"
#include "bench/model/flight_model.h"
#include "module/host_tokens.h"
#include "module/key_events.h"
#include "tests/unit/bench_host.h"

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

// Sends the release burst every 300 ms, as the module does, until both levers read 0.
int wind_down(FlightModel& model)
{
    int bursts = 0;
    while (var(model, ENGINE1_THROTTLE_LEVER_POS) != 0.0 ||
           var(model, ENGINE1_MIXTURE_LEVER_POS) != 0.0) {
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
    EXPECT_EQ(var(model, AIRCRAFT_ON_GROUND), 1.0) << "at rest on the start";
    EXPECT_EQ(model.phase(), FlightModel::Phase::hooked_at_rest) << "no pull without the engine";

    send(model, start_burst);
    model.advance(500);
    EXPECT_EQ(model.phase(), FlightModel::Phase::ground_run);
    EXPECT_EQ(var(model, AIRCRAFT_ON_GROUND), 1.0) << "rolling";
    ASSERT_TRUE(fly_until(model, [](const FlightModel& m) { return m.height_m() > 100.0; }));
    EXPECT_EQ(var(model, AIRCRAFT_ON_GROUND), 0.0) << "climbing";
    send(model, release_burst);
    ASSERT_TRUE(fly_until(
        model, [](const FlightModel& m) { return m.phase() == FlightModel::Phase::landed; },
        3600.0));
    EXPECT_EQ(var(model, AIRCRAFT_ON_GROUND), 1.0) << "landed";

    // The cable dropped before any pull: the engine runs, nothing pulls the glider.
    FlightModel unhooked;
    send(unhooked, release_burst);
    send(unhooked, start_burst);
    unhooked.advance(5000);
    EXPECT_EQ(var(unhooked, AIRCRAFT_ON_GROUND), 1.0);
    EXPECT_EQ(var(unhooked, ENGINE1_N1_RPM), 16384.0) << "the engine runs";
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
    EXPECT_EQ(var(model, ENGINE1_THROTTLE_LEVER_POS), 16384.0);
    EXPECT_EQ(var(model, ENGINE1_MIXTURE_LEVER_POS), 16384.0);
    model.advance(750);
    EXPECT_NEAR(var(model, ENGINE1_N1_RPM), 8192.0, 200.0) << "N1 half way up after half its spool";
    EXPECT_NEAR(model.winch_pull_n(), 4000.0, 100.0) << "the pull follows throttle x N1";
    EXPECT_GT(model.distance_m(), 0.0) << "the slack is out within the second";
    model.advance(750);
    EXPECT_EQ(var(model, ENGINE1_N1_RPM), 16384.0);
    EXPECT_EQ(model.winch_pull_n(), WinchSite{}.max_tension_n);

    // Mixture lean: no pull at once, and N1 spools down over its three seconds.
    FlightModel leaned;
    send(leaned, start_burst);
    leaned.advance(3000);
    leaned.key_event(KEY_MIXTURE_LEAN, 0);
    EXPECT_EQ(leaned.winch_pull_n(), 0.0);
    leaned.advance(1500);
    EXPECT_NEAR(var(leaned, ENGINE1_N1_RPM), 8192.0, 200.0);
    leaned.advance(1510);
    EXPECT_EQ(var(leaned, ENGINE1_N1_RPM), 0.0);

    // Half throttle: N1 settles between idle and full, the pull at throttle x N1.
    FlightModel half;
    send(half, {KEY_ENGINE_AUTO_START, KEY_THROTTLE_FULL});
    for (int i = 0; i < 8; ++i) {
        half.key_event(KEY_THROTTLE_DECR, 0);
    }
    half.advance(3000);
    EXPECT_DOUBLE_EQ(var(half, ENGINE1_N1_RPM), 16384.0 * 0.6);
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
    EXPECT_LT(var(model, ENGINE1_N1_RPM), 16384.0) << "N1 spooling down";
    model.advance(3000);
    EXPECT_EQ(var(model, ENGINE1_N1_RPM), 0.0);
    send(model, {KEY_MIXTURE_LEAN, KEY_THROTTLE_CUT});  // the module's end pair
    EXPECT_EQ(var(model, ENGINE1_THROTTLE_LEVER_POS), 0.0);
    EXPECT_EQ(var(model, ENGINE1_MIXTURE_LEVER_POS), 0.0);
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

        send(model, release_burst);
        model.key_event(KEY_ELEVATOR_SET, 69120);  // the module's push with the climb rate
        // Flies on: the zoom after the release, then a gentle glide at about 90 km/h.
        model.advance(20000);
        EXPECT_EQ(model.phase(), FlightModel::Phase::free_flight);
        EXPECT_NEAR(model.airspeed_kmh(), 90.0, 2.0);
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
        EXPECT_EQ(var(model, ENGINE1_THROTTLE_LEVER_POS), 0.0);
        EXPECT_EQ(var(model, ENGINE1_MIXTURE_LEVER_POS), 0.0);
        ASSERT_TRUE(fly_until(model, [](const FlightModel& m) {
            return m.phase() == FlightModel::Phase::landed && m.airspeed_kmh() == 0.0;
        }));
        EXPECT_EQ(model.height_m(), 0.0);
        EXPECT_EQ(var(model, ENGINE1_N1_RPM), 0.0);
        EXPECT_EQ(var(model, AIRCRAFT_ON_GROUND), 1.0) << "on the ground";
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
        ASSERT_TRUE(fly_until(model, [&](const FlightModel& m) {
            return var(m, AIRSPEED) * 1.852 > wind_kmh + 1.0;
        }));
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
                steepest = std::max(steepest, var(model, VERTICAL_SPEED) / 256.0);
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
    EXPECT_EQ(var(model, GROUND_ALTITUDE), 120.0 * 256.0);
    EXPECT_EQ(var(model, DISPLAY_UNITS), 2.0);
    EXPECT_EQ(var(model, ENGINE1_THROTTLE_LEVER_POS), 0.0)
        << "the engine's levers closed at the start";
    EXPECT_EQ(var(model, ENGINE1_MIXTURE_LEVER_POS), 0.0);
    EXPECT_EQ(var(model, ENGINE1_N1_RPM), 0.0);
    EXPECT_FALSE(model.value(1).has_value());
    EXPECT_FALSE(model.value(129).has_value());

    send(model, start_burst);
    model.key_event(KEY_ELEVATOR_SET, -360);  // the start's ground-altitude event
    model.advance(1000);
    EXPECT_EQ(var(model, ELEVATOR_DEFLECTION), -360.0 / 16383.0 * FlightModel::elevator_travel)
        << "radians; the start's value holds while the pilot's stick stays still";
    ASSERT_TRUE(fly_until(model, [](const FlightModel& m) { return m.height_m() > 200.0; }));
    EXPECT_DOUBLE_EQ(var(model, PLANE_ALTITUDE), 120.0 + model.height_m());
    EXPECT_DOUBLE_EQ(var(model, AIRSPEED) * 1.852, model.airspeed_kmh());
    EXPECT_DOUBLE_EQ(var(model, VERTICAL_SPEED) / 256.0, model.vertical_speed_ms());
    EXPECT_GT(var(model, VERTICAL_SPEED) / 256.0, 10.0) << "a winch climb is steep";
    EXPECT_EQ(var(model, ELEVATOR_DEFLECTION), model.elevator_rad());
    EXPECT_LT(model.elevator_rad(), -0.05) << "the pilot holds the stick back in the climb";
    EXPECT_EQ(var(model, ENGINE1_N1_RPM), 16384.0);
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

TEST(FlightModel, LaunchFailuresComeAtTheirHeight)
{
    using Kind = LaunchFailure::Kind;
    using Band = LaunchFailure::Band;
    for (const Kind kind : {Kind::cable_break, Kind::weak_link, Kind::winch_power}) {
        for (const Band band : {Band::low, Band::middle, Band::high, Band::random}) {
            const double height = LaunchFailure::height_for(band, 7);
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " at " + std::to_string(height) +
                         " m");
            FlightModel model({}, LaunchFailure{kind, height});
            send(model, start_burst);
            ASSERT_TRUE(fly_until(model, [](const FlightModel& m) { return !m.hooked(); }));
            ASSERT_TRUE(model.failure().has_value());
            EXPECT_EQ(model.failure()->kind, kind);
            EXPECT_GE(model.failure()->height_m, height);
            // A worn weak link parts under the first pull above its rating: in the full
            // climb at once, in the hold-off below it as the pilot rotates.
            EXPECT_LT(model.failure()->height_m, height + (kind == Kind::weak_link ? 30.0 : 3.0));
            EXPECT_LE(model.failure()->time_s, model.time_s());
            if (kind == Kind::winch_power) {
                EXPECT_FALSE(model.engine_running());
                EXPECT_EQ(var(model, ENGINE1_THROTTLE_LEVER_POS), 16384.0)
                    << "the levers stay where they were";
                EXPECT_LT(model.winch_pull_n(), WinchSite{}.max_tension_n * 0.75)
                    << "the pilot releases once the pull has faded";
                EXPECT_GT(model.time_s(), model.failure()->time_s + 0.5);
            } else {
                EXPECT_LE(model.time_s(), model.failure()->time_s + 0.05) << "gone at once";
            }
            model.advance(3'600'000);
            EXPECT_EQ(model.phase(), FlightModel::Phase::landed);
            EXPECT_EQ(model.airspeed_kmh(), 0.0);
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
                EXPECT_GT(top, cable * 0.25);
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
                EXPECT_EQ(var(model, ENGINE1_N1_RPM), 0.0) << "the engine stopped at the release";
            }
            EXPECT_DOUBLE_EQ(model.airspeed_kmh(), headwind) << "stopped: the airspeed is the wind";
            EXPECT_EQ(var(model, AIRSPEED), std::max(0.0, headwind) / 1.852)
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
    EXPECT_EQ(host.var(ENGINE1_THROTTLE_LEVER_POS), 16384.0);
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
    EXPECT_EQ(host.var(ENGINE1_THROTTLE_LEVER_POS), 16384.0)
        << "the variables keep their last values";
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
