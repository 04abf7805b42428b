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

// Trainer wing: 17.5 m^2, aspect ratio 16, a parabolic polar giving a best glide near 30.
constexpr double wing_area = 17.5;
constexpr double zero_lift_drag = 0.012;
constexpr double induced_drag = 1.0 / (pi * 16.0 * 0.85);
constexpr double lift_slope = 5.5;  // per radian, finite wing

constexpr double rolling_friction = 0.05;  // main wheel on grass
constexpr double brake_deceleration = 1.5;
constexpr double lift_off_speed = 70.0 / 3.6;
constexpr double idle_n1 = 0.2;         // engine 1 running with the throttle closed
constexpr double worn_weak_link = 0.5;  // a worn weak link parts at half the winch's pull

// The elevator sets the lift coefficient: this much with the elevator neutral, less per
// radian of trailing edge down.
constexpr double neutral_lift_coefficient = 0.6;
constexpr double lift_per_elevator = 2.5;
constexpr double steepest_path = 80.0 * deg;  // however a visitor flies
constexpr double min_cable_cos = 0.05;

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

double LaunchFailure::height_for(Band band, uint32_t seed)
{
    switch (band) {
    case Band::low:
        return 30.0;
    case Band::middle:
        return 120.0;
    case Band::high:
        return 250.0;
    case Band::random:
        break;
    }
    // A multiplicative hash of the seed: between 20 and 300 m, whole metres.
    const uint32_t mixed = (seed ^ 0x5bd1e995u) * 2654435761u;
    return 20.0 + static_cast<double>(mixed % 281u);
}

FlightModel::FlightModel(const WinchSite& site, const LaunchFailure& failure)
    : site_(site),
      failure_(failure),
      wind_(site.headwind_kmh / 3.6),
      v_(wind_),
      weak_link_n_(site.weak_link_n)
{
}

namespace {

// An axis value as a fraction of full deflection; beyond it, full deflection.
double axis_fraction(int32_t value)
{
    return std::clamp(static_cast<double>(value) / axis_full, -1.0, 1.0);
}

// A trim event's step, within the trim's travel.
void nudge(double& trim, double by)
{
    trim = std::clamp(trim + by, -1.0, 1.0);
}

}  // namespace

void FlightModel::key_event(uint32_t id, int32_t value)
{
    switch (id) {
    case KEY_THROTTLE_FULL:
        throttle_ = lever_full;
        break;
    case KEY_THROTTLE_DECR:
        throttle_ = std::max(0.0, throttle_ - lever_step);
        break;
    case KEY_THROTTLE_CUT:
        throttle_ = 0.0;
        break;
    case KEY_MIXTURE_DECR:
        mixture_ = std::max(0.0, mixture_ - lever_step);
        running_ = running_ && mixture_ > 0.0;  // no fuel, no engine
        break;
    case KEY_MIXTURE_LEAN:
        mixture_ = 0.0;
        running_ = false;
        break;
    case KEY_ENGINE_AUTO_START:
        mixture_ = lever_full;
        running_ = !engine_failed_;
        break;
    case KEY_ENGINE_AUTO_SHUTDOWN:  // and the hook opens: the release and the abort
        running_ = false;
        release_cable();
        break;
    case KEY_ELEVATOR_SET:  // positive pushes: trailing edge down
        elevator_ = axis_fraction(value) * elevator_travel;
        break;
    case KEY_AILERON_SET:
        aileron_ = axis_fraction(value);
        break;
    case KEY_RUDDER_SET:
        rudder_ = axis_fraction(value);
        break;
    case KEY_ELEVATOR_TRIM_SET:
        elevator_trim_ = axis_fraction(value);
        break;
    case KEY_AILERON_TRIM_LEFT:
        nudge(aileron_trim_, -trim_step);
        break;
    case KEY_AILERON_TRIM_RIGHT:
        nudge(aileron_trim_, trim_step);
        break;
    case KEY_RUDDER_TRIM_LEFT:
        nudge(rudder_trim_, -trim_step);
        break;
    case KEY_RUDDER_TRIM_RIGHT:
        nudge(rudder_trim_, trim_step);
        break;
    case KEY_SPOILERS_OFF:
        spoilers_out_ = false;
        break;
    case KEY_PANEL_2:
        panel_2_open_ = !panel_2_open_;
        break;
    default:
        break;
    }
}

void FlightModel::set_stick(double position)
{
    visitor_ = true;
    move_stick(std::clamp(position, -1.0, 1.0));
}

void FlightModel::move_stick(double position)
{
    // An axis reports only when it moves: a key event's elevator holds until then.
    if (position != stick_) {
        stick_ = position;
        elevator_ = position * elevator_travel;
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
    return phase_ == other.phase_ && hooked_ == other.hooked_ && running_ == other.running_ &&
           at_launch_speed_ == other.at_launch_speed_ &&
           failure_event_.has_value() == other.failure_event_.has_value() && same(x_, other.x_) &&
           same(h_, other.h_) && same(v_, other.v_) && same(gamma_, other.gamma_) &&
           same(tension_, other.tension_) && same(lift_, other.lift_) &&
           same(load_factor_, other.load_factor_) && same(n1_, other.n1_) &&
           same(elevator_, other.elevator_) && same(stick_, other.stick_) &&
           same(weak_link_n_, other.weak_link_n_);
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

bool FlightModel::on_ground() const
{
    return phase_ != Phase::climb && phase_ != Phase::free_flight;
}

double FlightModel::winch_pull_n() const
{
    if (mixture_ <= 0.0) {
        return 0.0;
    }
    return site_.max_tension_n * (throttle_ / lever_full) * n1_;
}

void FlightModel::run_engine(double dt)
{
    const double target = running_ ? idle_n1 + (1.0 - idle_n1) * (throttle_ / lever_full) : 0.0;
    if (n1_ < target) {
        n1_ = std::min(target, n1_ + dt / spool_up_s);
    } else {
        n1_ = std::max(target, n1_ - dt / spool_down_s);
    }
}

void FlightModel::step()
{
    const double dt = static_cast<double>(step_ms) / 1000.0;
    run_engine(dt);
    if (phase_ == Phase::hooked_at_rest && hooked_ && winch_pull_n() > 0.0) {
        phase_ = Phase::ground_run;  // the slack is out: the winch pulls
    }
    switch (phase_) {
    case Phase::hooked_at_rest:
        load_factor_ = 1.0;
        break;
    case Phase::ground_run:
    case Phase::climb:
        fly_on_cable(dt);
        check_failure();
        break;
    case Phase::free_flight:
        fly_free(dt);
        break;
    case Phase::landed:
        roll(dt);
        break;
    }
    // The pilot looks and moves the stick for the next step: a key event's elevator acts
    // for the step after it, whoever flies.
    if (!visitor_ && phase_ == Phase::climb) {
        pilot_on_cable(dt);
    } else if (!visitor_ && phase_ == Phase::free_flight) {
        pilot_free(dt);
    }
}

void FlightModel::check_failure()
{
    if (failure_.kind != LaunchFailure::Kind::none && !failure_event_ && hooked_ &&
        phase_ == Phase::climb && h_ >= failure_.height_m) {
        switch (failure_.kind) {
        case LaunchFailure::Kind::cable_break:
            fail(LaunchFailure::Kind::cable_break);
            release_cable();
            break;
        case LaunchFailure::Kind::weak_link:
            weak_link_n_ = worn_weak_link * site_.max_tension_n;  // parts below
            break;
        case LaunchFailure::Kind::winch_power:
            fail(LaunchFailure::Kind::winch_power);
            engine_failed_ = true;
            running_ = false;
            break;
        case LaunchFailure::Kind::none:
            break;
        }
    }
    if (hooked_ && tension_ > weak_link_n_) {
        fail(LaunchFailure::Kind::weak_link);
        release_cable();
    }
}

void FlightModel::fail(LaunchFailure::Kind kind)
{
    if (!failure_event_) {
        failure_event_ = FailureEvent{kind, time_s(), h_};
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

double FlightModel::elevator_lift() const
{
    return (neutral_lift_coefficient - lift_per_elevator * elevator_) * dynamic_pressure() *
           wing_area;
}

double FlightModel::stick_for_lift(double lift) const
{
    const double qs = dynamic_pressure() * wing_area;
    if (qs <= 0.0) {
        return stick_;
    }
    const double elevator = (neutral_lift_coefficient - lift / qs) / lift_per_elevator;
    return std::clamp(elevator / elevator_travel, -1.0, 1.0);
}

double FlightModel::driver_tension(double resistance, double cos_beta) const
{
    const double wanted_acceleration = speed_gain * (site_.launch_speed_kmh / 3.6 - v_);
    // A cable pulling from behind gives no forward pull to speak of: all the winch has.
    const double along = std::max(cos_beta, min_cable_cos);
    return std::clamp((site_.mass_kg * wanted_acceleration + resistance) / along, 0.0,
                      winch_pull_n());
}

void FlightModel::fly_on_cable(double dt)
{
    const double weight = site_.mass_kg * gravity;
    const double mass = site_.mass_kg;
    const bool airborne = phase_ == Phase::climb;

    // The winch driver sets the tension that gives the wanted acceleration, within what
    // the winch has; the elevator sets the lift.
    const portable::SinCos beta =
        portable::sincos(cable_angle() + gamma_);  // between the cable and the flight path
    const portable::SinCos path = portable::sincos(gamma_);
    const double lift = airborne ? elevator_lift() : 0.0;
    const double resistance =
        drag(lift) + (airborne ? weight * path.sin : rolling_friction * weight);
    const double tension = driver_tension(resistance, beta.cos);
    tension_ = tension;
    lift_ = lift;
    load_factor_ = airborne ? lift / weight : 1.0;

    double acceleration = (tension * beta.cos - resistance) / mass;
    if (!airborne && v_ - wind_ <= 0.0 && acceleration < 0.0) {
        acceleration = 0.0;  // the wheel holds the glider until the cable pulls harder than it
    }
    const double gamma_rate =
        airborne ? (lift - weight * path.cos - tension * beta.sin) / (mass * std::max(v_, 1.0))
                 : 0.0;
    v_ += acceleration * dt;
    x_ += (v_ * path.cos - wind_) * dt;
    h_ += v_ * path.sin * dt;
    gamma_ = std::clamp(gamma_ + gamma_rate * dt, -steepest_path, steepest_path);
    if (h_ <= 0.0) {
        h_ = 0.0;
        if (airborne && gamma_ < 0.0) {
            gamma_ = 0.0;
            phase_ = Phase::ground_run;  // back on the wheel, still on the cable
        }
    }

    if (!airborne && v_ >= lift_off_speed) {
        phase_ = Phase::climb;
    }
    if (cable_angle() >= back_release_angle) {
        release_cable();
    }
}

void FlightModel::pilot_on_cable(double dt)
{
    const double weight = site_.mass_kg * gravity;
    const double mass = site_.mass_kg;
    const double speed_kmh = v_ * 3.6;
    at_launch_speed_ = at_launch_speed_ || speed_kmh >= site_.min_launch_speed_kmh;
    if (at_launch_speed_ && v_ < glide_speed) {
        release_cable();  // the pull is gone: nose down and off the cable, as taught
        return;
    }
    const double theta = cable_angle();
    const portable::SinCos cable = portable::sincos(theta);
    double target = hold_off_angle;
    if (speed_kmh >= site_.min_launch_speed_kmh || gamma_ > hold_off_angle) {
        // Short of the launch speed the pilot eases the climb, as taught.
        const double shortfall =
            std::max(0.0, site_.launch_speed_kmh - speed_tolerance_kmh - speed_kmh);
        target = std::min(max_cable_to_path - theta, sustainable_climb(cable)) -
                 shortfall * ease_per_kmh;
        target = std::clamp(target, 0.0, full_climb_angle);
    }
    const double next =
        std::clamp(target, gamma_ - rotation_rate * dt, gamma_ + rotation_rate * dt);
    const double gamma_rate = (next - gamma_) / dt;

    // The lift for that turn of the path, with the tension it brings through the cable's
    // downward pull: six rounds of substitution settle them.
    const portable::SinCos beta = portable::sincos(theta + gamma_);
    const portable::SinCos path = portable::sincos(gamma_);
    double lift = weight * path.cos + mass * v_ * gamma_rate;
    for (int i = 0; i < 6; ++i) {
        const double tension = driver_tension(drag(lift) + weight * path.sin, beta.cos);
        lift = weight * path.cos + tension * beta.sin + mass * v_ * gamma_rate;
    }
    move_stick(stick_for_lift(lift));
}

void FlightModel::fly_free(double dt)
{
    const double weight = site_.mass_kg * gravity;
    const double mass = site_.mass_kg;
    const portable::SinCos path = portable::sincos(gamma_);
    const double lift = elevator_lift();
    lift_ = lift;
    load_factor_ = lift / weight;
    const double gamma_rate = (lift - weight * path.cos) / (mass * std::max(v_, 1.0));
    const double acceleration = -gravity * path.sin - drag(lift) / mass;
    v_ = std::max(0.0, v_ + acceleration * dt);
    x_ += (v_ * path.cos - wind_) * dt;
    h_ += v_ * path.sin * dt;
    gamma_ = std::clamp(gamma_ + gamma_rate * dt, -steepest_path, steepest_path);
    if (h_ <= 0.0) {
        h_ = 0.0;
        gamma_ = 0.0;
        lift_ = 0.0;
        load_factor_ = 1.0;
        phase_ = Phase::landed;
    }
}

void FlightModel::pilot_free(double)
{
    const double weight = site_.mass_kg * gravity;
    // Equilibrium glide at this speed, then nose up when fast and down when slow.
    const double glide = -portable::asin(std::clamp(drag(weight) / weight, 0.0, 1.0));
    const double target = glide + glide_speed_gain * (v_ - glide_speed);
    const double wanted_rate = (target - gamma_) / glide_attitude_time;
    const double gamma_rate = std::clamp(wanted_rate, -push_rate, rotation_rate * 3.0);
    const double lift = weight * portable::cos(gamma_) + site_.mass_kg * v_ * gamma_rate;
    move_stick(stick_for_lift(lift));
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
    case AIRCRAFT_ON_GROUND:
        return on_ground() ? 1.0 : 0.0;
    case AIRSPEED:
        // the airspeed indicator's pitot reads no flow from behind
        return std::max(0.0, v_) * knots_per_ms;
    case AMBIENT_WIND_VEL:
        return std::abs(site_.headwind_kmh) / 1.852;
    case PLANE_ALTITUDE:
        return site_.field_elevation_m + h_;
    case GROUND_ALTITUDE:
        return site_.field_elevation_m * 256.0;
    case VERTICAL_SPEED:
        return vertical_speed_ms() * 256.0;
    case ENGINE1_THROTTLE_LEVER_POS:
        return throttle_;
    case ENGINE1_MIXTURE_LEVER_POS:
        return mixture_;
    case ENGINE1_N1_RPM:
        return n1_ * lever_full;
    case ELEVATOR_DEFLECTION:
        return elevator_;
    case DISPLAY_UNITS:
        return 2.0;
    default:
        return std::nullopt;
    }
}

}  // namespace tarnwick::bench
