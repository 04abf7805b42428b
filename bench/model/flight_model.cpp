#include "bench/model/flight_model.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "bench/model/portable_math.h"
#include "module/key_events.h"
#include "platform/bit_cast.h"

namespace tarnwick::bench {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double deg = pi / 180.0;
constexpr double gravity = 9.80665;
constexpr double air_density = 1.225;  // sea-level standard atmosphere; 120 m changes it by 1 %
constexpr double knots_per_ms = 3.6 / 1.852;
constexpr double feet_per_metre = 1.0 / 0.3048;

// Trainer wing: 17.5 m^2, aspect ratio 16, a parabolic polar giving a best glide near 30.
constexpr double wing_area = 17.5;
constexpr double zero_lift_drag = 0.012;
constexpr double induced_drag = 1.0 / (pi * 16.0 * 0.85);
constexpr double lift_slope = 5.5;  // per radian, finite wing

constexpr double rolling_friction = 0.05;  // main wheel on grass
constexpr double brake_deceleration = 1.5;
constexpr double lift_off_speed = 70.0 / 3.6;
constexpr double power_ramp_s = 1.5;  // the winch driver opens up after the slack is out

// The pilot: a short hold-off, then rotation into the full climb, flattening as the cable
// steepens so that the cable always keeps a forward pull; the back release opens the hook
// when the glider is nearly above the winch.
constexpr double hold_off_angle = 3.0 * deg;
constexpr double full_climb_angle = 38.0 * deg;
constexpr double max_cable_to_path = 78.0 * deg;
constexpr double back_release_angle = 80.0 * deg;
constexpr double rotation_rate = 5.0 * deg;
constexpr double push_rate = 15.0 * deg;
constexpr double tension_reserve = 0.9;  // the steepest path leaves the winch 10 % in hand
// Short of the launch speed by more than this, the pilot eases the climb per km/h short.
constexpr double speed_tolerance_kmh = 3.0;
constexpr double ease_per_kmh = 3.0 * deg;
constexpr double speed_gain = 1.0;  // 1/s: the winch driver's correction of the speed

// After the release the pilot lowers the nose to glide at 90 km/h: the path angle
// follows the speed error with a time constant, damped so no phugoid swings.
constexpr double glide_speed = 90.0 / 3.6;
constexpr double glide_speed_gain = 0.04;  // rad per m/s
constexpr double glide_attitude_time = 0.5;

}  // namespace

FlightModel::FlightModel(const WinchSite& site)
    : site_(site), wind_(site.headwind_kmh / 3.6), v_(wind_)
{
}

void FlightModel::key_event(uint32_t id, int32_t)
{
    switch (id) {
    case KEY_THROTTLE_FULL:  // the end of the start burst: winch, take up slack and pull
        if (hooked_ && phase_ == Phase::hooked_at_rest) {
            winch_ms_ = 0;
            phase_ = Phase::ground_run;
        }
        break;
    case KEY_ENGINE_AUTO_SHUTDOWN:  // first of the release and the abort bursts: open the hook
        release_cable();
        break;
    default:  // the rest of the bursts and the value events move nothing here
        break;
    }
}

void FlightModel::release_cable()
{
    if (!hooked_) {
        return;
    }
    hooked_ = false;
    tension_ = 0.0;
    if (phase_ == Phase::climb) {
        phase_ = Phase::free_flight;
    } else if (phase_ != Phase::free_flight) {
        phase_ = Phase::landed;
    }
}

bool FlightModel::same_state(const FlightModel& other) const
{
    const auto same = [](double a, double b) {
        return ::bit_cast<uint64_t>(a) == ::bit_cast<uint64_t>(b);
    };
    return phase_ == other.phase_ && hooked_ == other.hooked_ && winch_ms_ == other.winch_ms_ &&
           same(x_, other.x_) && same(h_, other.h_) && same(v_, other.v_) &&
           same(gamma_, other.gamma_) && same(tension_, other.tension_) &&
           same(lift_, other.lift_) && same(load_factor_, other.load_factor_);
}

void FlightModel::advance(int64_t ms)
{
    if (ms <= 0) {
        return;
    }
    pending_ms_ += ms;
    while (pending_ms_ >= step_ms) {
        const FlightModel before = *this;
        pending_ms_ -= step_ms;
        time_ms_ += step_ms;
        step();
        // A step depends on nothing but the state: one that changed nothing (at rest on
        // the start, or stopped after a landing) changes nothing ever again, so the rest
        // of a frame of any length passes at once, with the bits stepping would give.
        if (same_state(before)) {
            const int64_t steps = pending_ms_ / step_ms;
            pending_ms_ -= steps * step_ms;
            time_ms_ += steps * step_ms;
        }
    }
}

double FlightModel::dynamic_pressure() const
{
    return 0.5 * air_density * v_ * v_;
}

FlightModel::Polar FlightModel::polar() const
{
    // D = q S (CD0 + k CL^2) with CL = L / (q S): q S CD0 + (k / (q S)) L^2.
    const double qs = dynamic_pressure() * wing_area;
    if (qs <= 0.0) {
        return Polar{0.0, 0.0};
    }
    return Polar{qs * zero_lift_drag, induced_drag / qs};
}

double FlightModel::drag(double lift) const
{
    return polar().drag(lift);
}

double FlightModel::cable_angle() const
{
    return portable::atan2(h_, site_.cable_length_m - x_);
}

double FlightModel::cable_angle_deg() const
{
    return cable_angle() / deg;
}

double FlightModel::cable_m() const
{
    return hooked_ ? portable::hypot(site_.cable_length_m - x_, h_) : 0.0;
}

double FlightModel::climb_angle_deg() const
{
    return gamma_ / deg;
}

double FlightModel::vertical_speed_ms() const
{
    return v_ * portable::sin(gamma_);
}

double FlightModel::pitch_deg() const
{
    if (phase_ == Phase::hooked_at_rest || phase_ == Phase::ground_run || phase_ == Phase::landed) {
        return 0.0;
    }
    const double qs = dynamic_pressure() * wing_area;
    const double alpha = qs > 0.0 ? lift_ / qs / lift_slope : 0.0;
    return (gamma_ + alpha) / deg;
}

void FlightModel::step()
{
    const double dt = static_cast<double>(step_ms) / 1000.0;
    switch (phase_) {
    case Phase::hooked_at_rest:
        load_factor_ = 1.0;
        break;
    case Phase::ground_run:
    case Phase::climb:
        winch_ms_ += step_ms;
        fly_on_cable(dt);
        break;
    case Phase::free_flight:
        fly_free(dt);
        break;
    case Phase::landed:
        roll(dt);
        break;
    }
}

// The steepest path, up to the full climb, on which the winch holds the speed with some
// tension to spare: as the cable steepens less of its pull drives the glider along.
namespace {

// The bisection below halves its step 24 times; the sine and cosine of each step.
constexpr int climb_rounds = 24;
const std::array<portable::SinCos, climb_rounds>& climb_steps()
{
    static const auto steps = [] {
        std::array<portable::SinCos, climb_rounds> all{};
        double step = full_climb_angle;
        for (portable::SinCos& each : all) {
            step *= 0.5;
            each = portable::sincos(step);
        }
        return all;
    }();
    return steps;
}

}  // namespace

double FlightModel::sustainable_climb(const portable::SinCos& theta) const
{
    const double weight = site_.mass_kg * gravity;
    const double tension = site_.max_tension_n * tension_reserve;
    const Polar drag_at_this_speed = polar();
    double low = 0.0;
    double high = full_climb_angle;
    // The sine and cosine of `low` and of each `mid` come from the angle sum with the
    // round's step, not from a new sine: the same angles, at a fraction of the cost.
    portable::SinCos at_low{0.0, 1.0};
    for (const portable::SinCos& step : climb_steps()) {
        const double mid = 0.5 * (low + high);
        const portable::SinCos path{at_low.sin * step.cos + at_low.cos * step.sin,
                                    at_low.cos * step.cos - at_low.sin * step.sin};
        // The cable's angle to the path is theta + mid.
        const double sin_beta = theta.sin * path.cos + theta.cos * path.sin;
        const double cos_beta = theta.cos * path.cos - theta.sin * path.sin;
        const double lift = weight * path.cos + tension * sin_beta;
        if (tension * cos_beta >= weight * path.sin + drag_at_this_speed.drag(lift)) {
            low = mid;
            at_low = path;
        } else {
            high = mid;
        }
    }
    return low;
}

void FlightModel::fly_on_cable(double dt)
{
    const double weight = site_.mass_kg * gravity;
    const double power = std::min(1.0, static_cast<double>(winch_ms_) / 1000.0 / power_ramp_s);
    const double max_tension = site_.max_tension_n * power;
    const double target_speed = site_.launch_speed_kmh / 3.6;
    const double wanted_acceleration = speed_gain * (target_speed - v_);
    const bool airborne = phase_ == Phase::climb;

    const double theta = cable_angle();
    const portable::SinCos cable = portable::sincos(theta);
    double gamma_rate = 0.0;
    if (airborne) {
        double target = hold_off_angle;
        if (v_ * 3.6 >= site_.min_launch_speed_kmh || gamma_ > hold_off_angle) {
            // Short of the launch speed the pilot eases the climb, as taught.
            const double shortfall =
                std::max(0.0, site_.launch_speed_kmh - speed_tolerance_kmh - v_ * 3.6);
            target = std::min(max_cable_to_path - theta, sustainable_climb(cable)) -
                     shortfall * ease_per_kmh;
            target = std::clamp(target, 0.0, full_climb_angle);
        }
        const double next =
            std::clamp(target, gamma_ - rotation_rate * dt, gamma_ + rotation_rate * dt);
        gamma_rate = (next - gamma_) / dt;
        gamma_ = next;
    }

    // The tension the driver would need for the wanted acceleration, within what the winch
    // gives; lift and drag depend on it through the cable's downward pull.
    const portable::SinCos beta =
        portable::sincos(theta + gamma_);  // between the cable and the flight path
    const portable::SinCos path = portable::sincos(gamma_);
    const double mass = site_.mass_kg;
    double lift = airborne ? weight * path.cos + mass * v_ * gamma_rate : 0.0;
    double resistance = 0.0;
    double tension = 0.0;
    for (int i = 0; i < 6; ++i) {
        resistance = drag(lift) + (airborne ? weight * path.sin : rolling_friction * weight);
        tension =
            std::clamp((mass * wanted_acceleration + resistance) / beta.cos, 0.0, max_tension);
        if (airborne) {
            lift = weight * path.cos + tension * beta.sin + mass * v_ * gamma_rate;
        }
    }
    tension_ = tension;
    lift_ = lift;
    load_factor_ = airborne ? lift / weight : 1.0;

    double acceleration = (tension * beta.cos - resistance) / mass;
    if (!airborne && v_ - wind_ <= 0.0 && acceleration < 0.0) {
        acceleration = 0.0;  // the wheel holds the glider until the cable pulls harder than it
    }
    v_ += acceleration * dt;
    x_ += (v_ * path.cos - wind_) * dt;
    h_ = std::max(0.0, h_ + v_ * path.sin * dt);

    if (!airborne && v_ >= lift_off_speed) {
        phase_ = Phase::climb;
    }
    if (cable_angle() >= back_release_angle) {
        release_cable();
    }
}

void FlightModel::fly_free(double dt)
{
    const double weight = site_.mass_kg * gravity;
    const double mass = site_.mass_kg;
    // Equilibrium glide at this speed, then nose up when fast and down when slow.
    const double glide = -portable::asin(std::clamp(drag(weight) / weight, 0.0, 1.0));
    const double target = glide + glide_speed_gain * (v_ - glide_speed);
    const double wanted_rate = (target - gamma_) / glide_attitude_time;
    const double gamma_rate = std::clamp(wanted_rate, -push_rate, rotation_rate * 3.0);
    gamma_ += gamma_rate * dt;

    const portable::SinCos path = portable::sincos(gamma_);
    const double lift = weight * path.cos + mass * v_ * gamma_rate;
    lift_ = lift;
    load_factor_ = lift / weight;
    const double acceleration = -gravity * path.sin - drag(lift) / mass;
    v_ = std::max(0.0, v_ + acceleration * dt);
    x_ += (v_ * path.cos - wind_) * dt;
    h_ += v_ * path.sin * dt;
    if (h_ <= 0.0) {
        h_ = 0.0;
        gamma_ = 0.0;
        lift_ = 0.0;
        load_factor_ = 1.0;
        phase_ = Phase::landed;
    }
}

void FlightModel::roll(double dt)
{
    gamma_ = 0.0;
    h_ = 0.0;
    load_factor_ = 1.0;
    const double ground_speed = std::max(0.0, v_ - wind_ - brake_deceleration * dt);
    v_ = ground_speed + wind_;
    x_ += ground_speed * dt;
}

std::optional<double> FlightModel::value(uint32_t token) const
{
    switch (token) {
    case token::start_gate:
        return phase_ == Phase::hooked_at_rest && hooked_ ? 1.0 : 0.0;
    case token::airspeed:
        // the airspeed indicator's pitot reads no flow from behind
        return std::max(0.0, v_) * knots_per_ms;
    case token::ref_speed:
        return site_.min_launch_speed_kmh / 1.852;
    case token::altitude:
        return site_.field_elevation_m + h_;
    case token::ground_altitude:
        return site_.field_elevation_m * 256.0;
    case token::pitch:
        return pitch_deg() * 256.0;
    case token::tension:
        return tension_n();
    case token::cable:
        return cable_m();
    case token::vertical_speed:
        return vertical_speed_ms() * 60.0 * feet_per_metre;
    case token::load_factor:
        return load_factor_;
    case token::units:
        return 2.0;
    default:
        return std::nullopt;
    }
}

}  // namespace tarnwick::bench
