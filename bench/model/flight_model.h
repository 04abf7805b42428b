// A glider on a winch cable, flown by a simple pilot: the aircraft behind the host
// variables while a script says `model winch`.
//
// Two dimensions: x along the runway towards the winch, h up from the field. The glider
// is a point with airspeed V along its flight path, which climbs at the angle gamma
// against the air. The pilot sets gamma; the winch driver sets the cable tension to hold
// the launch speed, as far as the winch can pull. Everything steps at a fixed 10 ms in
// IEEE double, so a launch is the same for any frame length, and uses only operations
// that round the same everywhere (portable_math.h), so it is the same on every platform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "bench/model/portable_math.h"

namespace tarnwick::bench {

// The site and the aircraft. Defaults: a two-seat trainer on a 1200 m winch run.
struct WinchSite {
    double cable_length_m = 1200.0;      // glider to winch at the start, cable laid straight
    double headwind_kmh = 0.0;           // along the runway, against the launch
    double field_elevation_m = 120.0;    // the field above sea level
    double mass_kg = 550.0;              // two-seat trainer with two pilots
    double launch_speed_kmh = 105.0;     // what the winch driver aims for
    double min_launch_speed_kmh = 95.0;  // below this the launch is unsafe: token 343
    double max_tension_n = 8000.0;       // what the winch pulls at full power, 1.5 weights
};

// The host variables the model sets, by what it puts in them.
namespace token {
constexpr uint32_t start_gate = 60;
constexpr uint32_t airspeed = 61;
constexpr uint32_t ref_speed = 343;
constexpr uint32_t altitude = 73;
constexpr uint32_t ground_altitude = 2;  // x 256
constexpr uint32_t pitch = 65;           // degrees x 256
constexpr uint32_t tension = 128;
constexpr uint32_t cable = 130;
constexpr uint32_t vertical_speed = 135;
constexpr uint32_t load_factor = 782;
constexpr uint32_t units = 335;
}  // namespace token

class FlightModel {
public:
    enum class Phase {
        hooked_at_rest,  // on the ground, cable on, winch idle: the start gate is open
        ground_run,      // winch pulling, wheel on the ground
        climb,           // airborne on the cable
        free_flight,     // cable gone, gliding
        landed,          // back on the ground after a flight or an aborted run
    };

    // The host variable tokens the model answers.
    static constexpr std::array<uint32_t, 11> tokens = {
        token::start_gate,      token::airspeed,    token::ref_speed, token::altitude,
        token::ground_altitude, token::pitch,       token::tension,   token::cable,
        token::vertical_speed,  token::load_factor, token::units};

    explicit FlightModel(const WinchSite& site = {});

    // A key event the module sent; it acts from the next step on.
    void key_event(uint32_t id, int32_t value);
    // Flies on by `ms` milliseconds (nothing for 0 or less); whole 10 ms steps, the rest
    // is kept for the next call. A glider at rest passes any length at once.
    void advance(int64_t ms);

    // The value a host variable holds now; empty for a token the model does not answer.
    std::optional<double> value(uint32_t token) const;

    Phase phase() const { return phase_; }
    bool hooked() const { return hooked_; }
    double time_s() const { return static_cast<double>(time_ms_) / 1000.0; }
    double height_m() const { return h_; }    // above the field
    double distance_m() const { return x_; }  // from the start point, along the runway
    double airspeed_kmh() const { return v_ * 3.6; }
    double climb_angle_deg() const;
    double vertical_speed_ms() const;
    double tension_n() const { return hooked_ ? tension_ : 0.0; }
    double cable_m() const;          // paid-out cable, 0 once it is gone
    double cable_angle_deg() const;  // the glider's elevation seen from the winch
    double load_factor() const { return load_factor_; }
    double pitch_deg() const;

    static constexpr int64_t step_ms = 10;

private:
    // Whether the state a step works on is the same, bit for bit.
    bool same_state(const FlightModel& other) const;
    void step();
    void release_cable();
    double cable_angle() const;  // rad
    double sustainable_climb(const portable::SinCos& theta) const;
    void fly_on_cable(double dt);
    void fly_free(double dt);
    void roll(double dt);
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
    double wind_ = 0.0;  // m/s, headwind
    Phase phase_ = Phase::hooked_at_rest;
    bool hooked_ = true;
    int64_t time_ms_ = 0;
    int64_t pending_ms_ = 0;
    int64_t winch_ms_ = 0;  // since the winch started
    double x_ = 0.0;
    double h_ = 0.0;
    double v_ = 0.0;      // airspeed, m/s
    double gamma_ = 0.0;  // flight path against the air, rad
    double tension_ = 0.0;
    double lift_ = 0.0;
    double load_factor_ = 1.0;
};

}  // namespace tarnwick::bench
