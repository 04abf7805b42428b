// A glider on a winch cable, flown by a simple pilot: the aircraft behind the host
// variables while a script says `model winch`.
//
// Two dimensions: x along the runway towards the winch, h up from the field. The glider
// is a point with airspeed V along its flight path, which climbs at the angle gamma
// against the air. The elevator sets the lift, the pilot's stick sets the elevator; the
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

// The site and the aircraft. Defaults: a two-seat trainer on a 1200 m winch run.
struct WinchSite {
    double cable_length_m = 1200.0;      // glider to winch at the start, cable laid straight
    double headwind_kmh = 0.0;           // along the runway, against the launch
    double field_elevation_m = 120.0;    // the field above sea level
    double mass_kg = 550.0;              // two-seat trainer with two pilots
    double launch_speed_kmh = 105.0;     // what the winch driver aims for
    double min_launch_speed_kmh = 95.0;  // the pilot rotates into the full climb only above it
    double max_tension_n = 8000.0;       // the winch's pull at full throttle and N1, 1.5 weights
    double weak_link_n = 10000.0;        // the weak link's rating: above the winch's pull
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
constexpr SettingRange cable_length{"cable length", "m", 400.0, 3000.0, 1200.0};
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
    };
    enum class Band { low, middle, high, random };
    Kind kind = Kind::none;
    double height_m = 0.0;  // above the field

    // The height a page's choice stands for; `random` draws from `seed`, the same each time.
    static double height_for(Band band, uint32_t seed = 0);
};

class FlightModel {
public:
    enum class Phase {
        hooked_at_rest,  // on the start, cable on, not yet pulled
        ground_run,      // on the cable, wheel on the ground
        climb,           // airborne on the cable
        free_flight,     // cable gone, gliding
        landed,          // back on the ground without the cable
    };

    // What happened when a failure came: the model's time and the height.
    struct FailureEvent {
        LaunchFailure::Kind kind;
        double time_s;
        double height_m;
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

    explicit FlightModel(const WinchSite& site = {}, const LaunchFailure& failure = {});

    // A key event the module sent; it acts from the next step on.
    void key_event(uint32_t id, int32_t value);
    // A visitor's stick, -1 (full back) to 1 (full forward, nose down): from the first
    // call on the model's pilot keeps his hands off; the elevator follows the stick only
    // when it moves, as a joystick axis does.
    void set_stick(double position);
    // Flies on by `ms` milliseconds (nothing for 0 or less); whole 10 ms steps, the rest
    // is kept for the next call. A glider at rest passes any length at once.
    void advance(int64_t ms);

    // The value a host variable holds now; empty for a token the model does not answer.
    std::optional<double> value(uint32_t token) const;

    Phase phase() const { return phase_; }
    bool hooked() const { return hooked_; }
    bool on_ground() const;
    bool pilot_is_visitor() const { return visitor_; }
    double time_s() const { return static_cast<double>(time_ms_) / 1000.0; }
    double height_m() const { return h_; }    // above the field
    double distance_m() const { return x_; }  // from the start point, along the runway
    double winch_distance_m() const { return site_.cable_length_m; }  // the winch, on the ground
    double airspeed_kmh() const { return v_ * 3.6; }
    double climb_angle_deg() const;
    double vertical_speed_ms() const;
    double pitch_deg() const;
    double tension_n() const { return hooked_ ? tension_ : 0.0; }
    double cable_m() const;          // from the hook to the winch, 0 once it is gone
    double cable_angle_deg() const;  // the glider's elevation seen from the winch
    double load_factor() const { return load_factor_; }

    // Engine 1, the winch: its levers (0 to 16384), N1 (0 to 1), whether it runs.
    double throttle() const { return throttle_; }
    double mixture() const { return mixture_; }
    double n1() const { return n1_; }
    bool engine_running() const { return running_; }
    double winch_pull_n() const;  // what the winch has to hand now

    // The controls, as the events and the sticks set them: the elevator in radians, the
    // rest from -1 to 1.
    double elevator_rad() const { return elevator_; }
    double stick() const { return stick_; }
    double aileron() const { return aileron_; }
    double rudder() const { return rudder_; }
    double elevator_trim() const { return elevator_trim_; }
    double aileron_trim() const { return aileron_trim_; }
    double rudder_trim() const { return rudder_trim_; }
    bool spoilers_out() const { return spoilers_out_; }
    bool panel_window_2_open() const { return panel_2_open_; }

    const LaunchFailure& planned_failure() const { return failure_; }
    const std::optional<FailureEvent>& failure() const { return failure_event_; }

private:
    // Whether the state a step works on is the same, bit for bit.
    bool same_state(const FlightModel& other) const;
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
    void pilot_free(double dt);
    void roll(double dt);
    void move_stick(double position);
    double elevator_lift() const;
    double stick_for_lift(double lift) const;
    // The winch driver's tension against `resistance` along the path, within the pull.
    double driver_tension(double resistance, double cos_beta) const;
    double dynamic_pressure() const;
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
    std::optional<FailureEvent> failure_event_;
    double wind_ = 0.0;  // m/s, headwind
    Phase phase_ = Phase::hooked_at_rest;
    bool hooked_ = true;
    int64_t time_ms_ = 0;
    int64_t pending_ms_ = 0;
    double x_ = 0.0;
    double h_ = 0.0;
    double v_ = 0.0;      // airspeed, m/s
    double gamma_ = 0.0;  // flight path against the air, rad
    double tension_ = 0.0;
    double lift_ = 0.0;
    double load_factor_ = 1.0;
    bool at_launch_speed_ = false;  // the pilot has reached the launch speed on the cable

    bool running_ = false;
    bool engine_failed_ = false;
    double throttle_ = 0.0;
    double mixture_ = 0.0;
    double n1_ = 0.0;
    double weak_link_n_ = 0.0;

    double elevator_ = 0.0;
    double stick_ = 0.0;
    bool visitor_ = false;
    double aileron_ = 0.0;
    double rudder_ = 0.0;
    double elevator_trim_ = 0.0;
    double aileron_trim_ = 0.0;
    double rudder_trim_ = 0.0;
    bool spoilers_out_ = false;
    bool panel_2_open_ = false;
};

}  // namespace tarnwick::bench
