// A glider on a winch cable, flown by a simple pilot: the aircraft behind the host
// variables while a script says `model winch`.
//
// Two dimensions: x along the runway towards the winch, h up from the field. The glider
// is a point with airspeed V along its flight path, which climbs at the angle gamma
// against the air. The elevator sets the angle of attack and with it the lift, which
// falls away past the critical angle; the pilot's stick sets the elevator; the
// winch is the aircraft's engine 1, whose throttle and N1 give the pull the winch driver
// has to hand. Everything steps at a fixed 10 ms in IEEE double, so a launch is the same
// for any frame length, and uses only operations that round the same everywhere
// (portable_math.h), so it is the same on every platform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "bench/model/portable_math.h"
#include "module/host_tokens.h"

namespace tarnwick::bench {

// The site and the aircraft. Defaults: a two-seat trainer on a 1400 m winch run.
struct WinchSite {
    double cable_length_m = 1400.0;      // glider to winch at the start, cable laid straight
    double headwind_kmh = 0.0;           // along the runway, against the launch
    double field_elevation_m = 120.0;    // the field above sea level: sets the air's density
    double mass_kg = 550.0;              // two-seat trainer with two pilots
    double launch_speed_kmh = 105.0;     // indicated, what the winch driver aims for
    double min_launch_speed_kmh = 95.0;  // the pilot rotates into the full climb only above it
    double max_tension_n = 12000.0;      // the winch's pull at full throttle and N1: more than
                                         // the weak link takes
    double weak_link_n = 8500.0;         // the weak link's rating
    double overrun_m = 100.0;            // the field beyond the winch
};

// The settings `model winch` and the page take, with the ranges the model is made for.
struct SettingRange {
    std::string_view name;
    std::string_view unit;
    double min;
    double max;
    double fallback;  // WinchSite's default
};
namespace setting {
constexpr SettingRange headwind{"headwind", "km/h", -20.0, 60.0, 0.0};
constexpr SettingRange field_elevation{"field elevation", "m", 0.0, 3000.0, 120.0};
constexpr SettingRange cable_length{"cable length", "m", 400.0, 3000.0, 1400.0};
constexpr std::array<SettingRange, 3> all = {headwind, field_elevation, cable_length};
}  // namespace setting

// What the host's events and axes work in.
constexpr double lever_full = 16384.0;  // a lever's and N1's full scale
constexpr double axis_full = 16383.0;   // a control axis's full deflection

// The exercises winch pilots train: the launch goes wrong at a height in the climb.
struct LaunchFailure {
    enum class Kind {
        none,
        cable_break,  // the cable parts at the height: gone from the glider at once
        weak_link,    // the weak link is worn down at the height and parts under the pull
        winch_power,  // engine 1 fails at the height: N1 spools down, the pull fades
        power_fade,   // the engine runs on but the pull falls to half over several seconds
    };
    // What a kind does to the launch when its height comes; a kind is nothing but its row.
    struct KindRow {
        Kind kind;
        std::string_view id;    // the page's key
        std::string_view name;  // the page's words
        bool cable_parts;       // the cable is gone at once
        double link_left;       // the weak link now parts above this share of its rating (1: sound)
        bool engine_stops;      // engine 1 fails and will not restart
        double pull_left;       // the share of the winch's pull left after the fade
        double fade_s;          // how long the pull takes to fall to that share
    };
    static constexpr std::array<KindRow, 4> kinds = {{
        {Kind::cable_break, "cableBreak", "cable break", true, 1.0, false, 1.0, 0.0},
        {Kind::weak_link, "weakLink", "weak-link break", false, 0.3, false, 1.0, 0.0},
        {Kind::winch_power, "winchPower", "loss of winch power", false, 1.0, true, 1.0, 0.0},
        {Kind::power_fade, "powerFade", "power fade", false, 1.0, false, 0.5, 6.0},
    }};
    // The row of a planned kind; nullptr for `none` (or a kind without a row).
    static constexpr const KindRow* row(Kind kind)
    {
        for (const KindRow& each : kinds) {
            if (each.kind == kind) {
                return &each;
            }
        }
        return nullptr;
    }

    enum class Band { low, middle, high, random };
    struct BandRow {
        Band band;
        std::string_view id;
        std::string_view name;
        double height_m;  // above the field; for `random`, drawn from the seed instead
    };
    static constexpr std::array<BandRow, 4> bands = {{
        {Band::low, "low", "low in the climb", 30.0},
        {Band::middle, "middle", "in the middle of the climb", 120.0},
        {Band::high, "high", "high in the climb", 250.0},
        {Band::random, "random", "at random", 0.0},
    }};

    Kind kind = Kind::none;
    double height_m = 0.0;  // above the field

    // The height a page's choice stands for; `random` draws from `seed`, the same each time.
    static double height_for(Band band, uint32_t seed = 0);
};

// Each table lists its enum's members in order, so an enum's value is its row's index
// (the kinds' from `cable_break` on).
constexpr bool tables_in_order()
{
    for (std::size_t i = 0; i < LaunchFailure::kinds.size(); ++i) {
        if (static_cast<std::size_t>(LaunchFailure::kinds[i].kind) != i + 1) {
            return false;
        }
    }
    for (std::size_t i = 0; i < LaunchFailure::bands.size(); ++i) {
        if (static_cast<std::size_t>(LaunchFailure::bands[i].band) != i) {
            return false;
        }
    }
    return true;
}
static_assert(tables_in_order());

class FlightModel {
public:
    enum class Phase {
        hooked_at_rest,  // on the start, cable on, not yet pulled
        ground_run,      // on the cable, wheel on the ground
        climb,           // airborne on the cable
        free_flight,     // cable gone, gliding
        landed,          // back on the ground without the cable
    };
    struct PhaseRow {
        Phase phase;
        std::string_view id;  // the page's key
        std::string_view name;
    };
    static constexpr std::array<PhaseRow, 5> phases = {{
        {Phase::hooked_at_rest, "atRest", "on the start"},
        {Phase::ground_run, "groundRun", "ground run"},
        {Phase::climb, "climb", "climb"},
        {Phase::free_flight, "freeFlight", "free flight"},
        {Phase::landed, "landed", "landed"},
    }};

    // What happened when a failure came: the model's time and the height.
    struct FailureEvent {
        LaunchFailure::Kind kind;
        double time_s;
        double height_m;
        bool operator==(const FailureEvent&) const = default;
    };
    // Where the glider first passed the critical angle of attack.
    struct StallEvent {
        double time_s;
        double height_m;
        double airspeed_kmh;  // indicated
        bool operator==(const StallEvent&) const = default;
    };

    // The host variable tokens the model answers.
    static constexpr std::array<uint32_t, 11> tokens = {AIRCRAFT_ON_GROUND,
                                                        AIRSPEED,
                                                        AMBIENT_WIND_VEL,
                                                        PLANE_ALTITUDE,
                                                        GROUND_ALTITUDE,
                                                        VERTICAL_SPEED,
                                                        ENGINE1_THROTTLE_LEVER_POS,
                                                        ENGINE1_MIXTURE_LEVER_POS,
                                                        ENGINE1_N1_RPM,
                                                        ELEVATOR_DEFLECTION,
                                                        DISPLAY_UNITS};

    static constexpr int64_t step_ms = 10;
    // The elevator's full travel either way, radians: 25 degrees.
    static constexpr double elevator_travel = 25.0 * 3.14159265358979323846 / 180.0;
    // What one _DECR event takes off its lever, one trim event moves its trim.
    static constexpr double lever_step = 1024.0;
    static constexpr double trim_step = 1.0 / 64.0;
    // N1's spool: seconds from 0 to 100 % and back.
    static constexpr double spool_up_s = 1.5;
    static constexpr double spool_down_s = 3.0;
    // The trainer's speeds, indicated: the stall at the launch's mass, wings level, and
    // the approach in calm air.
    static constexpr double stall_speed_kmh = 68.0;
    static constexpr double approach_speed_kmh = 95.0;
    // The model pilot's moment between seeing a failure and acting on it.
    static constexpr double recognition_delay_s = 0.7;
    // How long the tension must stay above the weak link's rating before it parts.
    static constexpr double weak_link_hold_s = 0.3;

    explicit FlightModel(const WinchSite& site = {}, const LaunchFailure& failure = {});

    // A key event the module sent; it acts from the next step on.
    void key_event(uint32_t id, int32_t value);
    // A visitor's stick, -1 (full back) to 1 (full forward, nose down): from the first
    // call on the model's pilot keeps his hands off; the elevator follows the stick only
    // when it moves, as a joystick axis does.
    void set_stick(double position);
    // The visitor's airbrakes, 0 shut to 1 fully open; from the next step on.
    void set_airbrakes(double open);
    // Flies on by `ms` milliseconds (nothing for 0 or less); whole 10 ms steps, the rest
    // is kept for the next call. A glider at rest passes any length at once.
    void advance(int64_t ms);

    // The value a host variable holds now; empty for a token the model does not answer.
    std::optional<double> value(uint32_t token) const;

    Phase phase() const { return s_.phase; }
    bool hooked() const { return s_.hooked; }
    bool on_ground() const;
    bool at_rest() const;  // on the ground and not moving over it
    bool pilot_is_visitor() const { return s_.visitor; }
    double time_s() const { return static_cast<double>(time_ms_) / 1000.0; }
    double height_m() const { return s_.h; }    // above the field
    double distance_m() const { return s_.x; }  // from the start point, along the runway
    double winch_distance_m() const { return site_.cable_length_m; }  // the winch, on the ground
    double field_end_m() const { return site_.cable_length_m + site_.overrun_m; }
    double airspeed_kmh() const;                     // indicated
    double true_airspeed_kmh() const;                // through the air
    double air_density() const { return density_; }  // kg/m^3, the field's
    double climb_angle_deg() const;
    double vertical_speed_ms() const;
    double pitch_deg() const;            // the fuselage's datum against the horizon
    double angle_of_attack_deg() const;  // the wing's, from its zero-lift line
    double tension_n() const { return s_.hooked ? s_.tension : 0.0; }
    double cable_m() const;          // from the hook to the winch, 0 once it is gone
    double cable_angle_deg() const;  // the glider's elevation seen from the winch
    double load_factor() const { return s_.load_factor; }
    double acceleration_g() const { return s_.acceleration / 9.80665; }  // along the path
    bool stall_warning() const { return s_.buffet; }  // near the critical angle: buffet
    bool stalled() const { return s_.stalled; }       // past it
    const std::optional<StallEvent>& first_stall() const { return s_.first_stall; }

    // Engine 1, the winch: its levers (0 to 16384), N1 (0 to 1), whether it runs.
    double throttle() const { return s_.throttle; }
    double mixture() const { return s_.mixture; }
    double n1() const { return s_.n1; }
    bool engine_running() const { return s_.running; }
    double winch_pull_n() const;  // what the winch has to hand now

    // The controls, as the events and the sticks set them: the elevator in radians, the
    // rest from -1 to 1, the airbrakes 0 to 1.
    double elevator_rad() const { return s_.elevator; }
    double stick() const { return s_.stick; }
    double airbrakes() const { return s_.airbrakes; }
    double aileron() const { return aileron_; }
    double rudder() const { return rudder_; }
    double elevator_trim() const { return elevator_trim_; }
    double aileron_trim() const { return aileron_trim_; }
    double rudder_trim() const { return rudder_trim_; }
    bool spoilers_out() const { return s_.airbrakes > 0.0; }  // the airbrakes, by the host's name
    bool panel_window_2_open() const { return panel_2_open_; }

    const LaunchFailure& planned_failure() const { return failure_; }
    // A new plan for the launch, taken only while the glider waits on the start with the
    // cable on: a launch already pulled keeps the failure it began with. Whether taken.
    bool plan_failure(const LaunchFailure& failure)
    {
        if (s_.phase != Phase::hooked_at_rest) {
            return false;
        }
        failure_ = failure;
        return true;
    }
    // What went wrong: the planned failure, or the weak link parting from over-tension.
    const std::optional<FailureEvent>& failure() const { return s_.failure; }

private:
    // The model's pilot after a failure: he sees it, puts the nose down, waits for the
    // approach speed and pulls the release.
    enum class Recovery { none, noticing, nose_down, recovered };

    // Everything a step reads and writes. A step depends on nothing else, so a step that
    // leaves it unchanged leaves it unchanged for ever.
    struct State {
        Phase phase = Phase::hooked_at_rest;
        bool hooked = true;
        double x = 0.0;
        double h = 0.0;
        double v = 0.0;      // true airspeed, m/s
        double gamma = 0.0;  // flight path against the air, rad
        double tension = 0.0;
        double lift = 0.0;
        double alpha = 0.0;  // angle of attack from the zero-lift line, rad
        double load_factor = 1.0;
        double acceleration = 0.0;     // along the path, m/s^2
        bool at_launch_speed = false;  // the pilot has reached the launch speed on the cable
        bool buffet = false;
        bool stalled = false;
        std::optional<StallEvent> first_stall;
        std::optional<FailureEvent> failure;
        int over_tension_steps = 0;  // how long the tension has been above the rating

        bool running = false;
        bool engine_failed = false;
        double throttle = 0.0;
        double mixture = 0.0;
        double n1 = 0.0;
        double weak_link_n = 0.0;
        double fade_from_n = 0.0;  // the pull when a power fade began
        double pull_share = 1.0;   // what the fade has left of it
        double fade_time_s = 0.0;  // how far the fade is

        double elevator = 0.0;
        double stick = 0.0;
        bool visitor = false;
        double airbrakes = 0.0;
        bool visitor_brakes = false;  // the visitor has worked them: the pilot leaves them

        Recovery recovery = Recovery::none;
        int noticing_steps = 0;   // since the pilot saw the failure
        bool land_ahead = false;  // his decision after a failure

        bool operator==(const State&) const = default;
    };

    void step();
    void run_engine(double dt);
    void release_cable();
    void check_failure();
    void fail(LaunchFailure::Kind kind);
    double cable_angle() const;  // rad
    double sustainable_climb(const portable::SinCos& theta) const;
    void fly_on_cable(double dt);
    void pilot_on_cable(double dt);
    void fly_free(double dt);
    void pilot_free();
    void glide();
    bool recovering();
    void recover();
    double glide_needed() const;  // metres ahead per metre of height to stop in the field
    void brake_for_the_field();
    double recovery_pitch() const;  // rad
    double approach_pitch() const;  // rad
    double lift_towards(double target, double time, double down_rate, double up_rate,
                        double least_load) const;
    void roll(double dt);
    void move_stick(double position);
    void look_at_the_wing();
    double lift_coefficient(double alpha) const;
    double wanted_alpha() const;  // what the elevator asks of the wing
    double elevator_lift() const;
    double wing_drag() const;
    double stick_for_lift(double lift) const;
    // The winch driver's tension against `resistance` along the path, within the pull.
    double driver_tension(double resistance, double cos_beta) const;
    double dynamic_pressure() const;
    double indicated(double true_speed) const;
    double true_speed(double indicated_speed) const;
    // The drag at the present speed for a lift, from two terms of the polar.
    struct Polar {
        double zero_lift;  // N
        double induced;    // N per N^2 of lift
        double drag(double lift) const { return zero_lift + induced * lift * lift; }
    };
    Polar polar() const;
    double drag(double lift) const;

    WinchSite site_;
    LaunchFailure failure_;
    double wind_ = 0.0;        // m/s, headwind
    double density_ = 1.225;   // kg/m^3 at the field
    double sigma_root_ = 1.0;  // indicated over true airspeed
    int64_t time_ms_ = 0;
    int64_t pending_ms_ = 0;
    State s_;

    // Kept for the page and the tests; they move nothing in the vertical plane.
    double aileron_ = 0.0;
    double rudder_ = 0.0;
    double elevator_trim_ = 0.0;
    double aileron_trim_ = 0.0;
    double rudder_trim_ = 0.0;
    bool panel_2_open_ = false;
};

}  // namespace tarnwick::bench
