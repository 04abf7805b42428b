#include "bench/model/flight_model.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "bench/model/portable_math.h"
#include "module/key_events.h"

namespace tarnwick::bench {

namespace {

constexpr double pi = 3.14159265358979323846;

// Whole model steps in a span of seconds: counted steps never drift as summed times do.
constexpr int steps_in(double seconds)
{
    return static_cast<int>(seconds * 1000.0 / static_cast<double>(FlightModel::step_ms) + 0.5);
}
constexpr double deg = pi / 180.0;
constexpr double gravity = 9.80665;
constexpr double knots_per_ms = 3.6 / 1.852;

// The standard atmosphere's troposphere: density falls with the field's elevation as
// (1 - L h / T0) ^ (g / (R L) - 1).
constexpr double sea_level_density = 1.225;
constexpr double sea_level_temperature = 288.15;  // K
constexpr double lapse_rate = 0.0065;             // K/m
constexpr double gas_constant = 287.05287;        // J/(kg K), dry air
constexpr double density_exponent = gravity / (gas_constant * lapse_rate) - 1.0;

// Trainer wing: 17.5 m^2, aspect ratio 16, a parabolic polar giving a best glide near 30.
constexpr double wing_area = 17.5;
constexpr double zero_lift_drag = 0.012;
constexpr double induced_drag = 1.0 / (pi * 16.0 * 0.85);
constexpr double lift_slope = 5.5;  // per radian, finite wing

// The stall: the lift coefficient that holds the trainer's weight at its stall speed, at
// the critical angle; beyond it the lift falls off and the drag climbs. The buffet starts
// at 85 % of it (a few km/h above the stall in straight flight).
constexpr double design_mass = 550.0;
constexpr double stall_speed = FlightModel::stall_speed_kmh / 3.6;
constexpr double max_lift_coefficient =
    2.0 * design_mass * gravity / (sea_level_density * wing_area * stall_speed * stall_speed);
constexpr double critical_alpha = max_lift_coefficient / lift_slope;
constexpr double buffet_alpha = 0.9 * critical_alpha;
constexpr double lift_loss_past_stall = 4.0;  // per radian beyond the critical angle
constexpr double least_stalled_lift = 0.6;    // of the maximum, however deep the stall
constexpr double stall_drag = 1.5;            // drag coefficient per radian beyond it

// The airbrakes, fully open: drag enough for a glide of about 1:8 at the approach speed,
// and a little lift lost (the stall speed rises a few km/h).
constexpr double airbrake_drag = 0.06;
constexpr double airbrake_lift = 0.1;

// The fuselage's datum lies this far above the wing's zero-lift line: a steady glide at
// the approach speed reads a little nose-down.
constexpr double datum_to_zero_lift = 7.0 * deg;

constexpr double rolling_friction = 0.05;  // main wheel on grass
constexpr double brake_deceleration = 1.5;
constexpr double lift_off_speed = 70.0 / 3.6;
constexpr double idle_n1 = 0.2;  // engine 1 running with the throttle closed

// The elevator asks the wing for an angle of attack: this lift coefficient's with the
// elevator neutral, less per radian of trailing edge down.
constexpr double neutral_lift_coefficient = 0.6;
constexpr double lift_per_elevator = 2.5;
constexpr double steepest_path = 80.0 * deg;  // however a visitor flies
constexpr double min_cable_cos = 0.05;

// The winch driver: he holds the launch speed, correcting 1/s of the error, and opens the
// throttle no faster than gives 1 g along the ground run.
constexpr double speed_gain = 1.0;
constexpr double driver_max_acceleration = 1.0 * gravity;

// The pilot: a short hold-off, then rotation into the full climb, flattening as the cable
// steepens so that the cable always keeps a forward pull; the back release opens the hook
// when the glider is nearly above the winch.
constexpr double hold_off_angle = 3.0 * deg;
constexpr double full_climb_angle = 26.0 * deg;
constexpr double max_cable_to_path = 78.0 * deg;
constexpr double back_release_angle = 80.0 * deg;
constexpr double rotation_rate = 5.0 * deg;
constexpr double push_rate = 15.0 * deg;
// The steepest path he flies leaves this share of the weak link's rating in hand.
constexpr double tension_reserve = 0.9;
// Short of the launch speed by more than this, the pilot eases the climb per km/h short.
constexpr double speed_tolerance_kmh = 3.0;
constexpr double ease_per_kmh = 3.0 * deg;

// After a failure: he sees it (a break at once, a power loss when the speed has fallen
// this far below the launch speed), takes a moment to believe it, then puts the nose to
// the recovery attitude, waits for the approach speed and pulls the release. Very low
// down he only eases the back pressure, to the approach attitude.
constexpr double speed_drop_kmh = 6.0;
constexpr double recovery_attitude = -20.0 * deg;  // pitch
constexpr double very_low_m = 50.0;
constexpr double pushover_rate = 25.0 * deg;  // of the path, at most
constexpr double least_push_load = 0.2;       // he does not push below 0.2 g

// Gliding, the pilot steers the path towards the equilibrium glide at the present speed,
// nose up when faster than the approach speed and down when slower: time constant 0.5 s,
// damped so no phugoid swings.
constexpr double glide_speed_gain = 0.04;  // rad per m/s
constexpr double glide_attitude_time = 0.5;

// Landing ahead after a failure: he decides for it when full airbrakes can put the
// glider down with its ground roll and this margin short of the field's end; he sets
// the airbrakes for the glide that takes and leaves them alone in the last metres.
constexpr double full_brake_glide = 8.0;
constexpr double field_end_margin = 30.0;
constexpr double hold_brakes_below_m = 3.0;

}  // namespace

double LaunchFailure::height_for(Band band, uint32_t seed)
{
    if (band != Band::random) {
        return bands[static_cast<std::size_t>(band)].height_m;
    }
    // A multiplicative hash of the seed: between 20 and 300 m, whole metres.
    const uint32_t mixed = (seed ^ 0x5bd1e995u) * 2654435761u;
    return 20.0 + static_cast<double>(mixed % 281u);
}

FlightModel::FlightModel(const WinchSite& site, const LaunchFailure& failure)
    : site_(site), failure_(failure), wind_(site.headwind_kmh / 3.6)
{
    const double temperature_share =
        1.0 - lapse_rate * site.field_elevation_m / sea_level_temperature;
    density_ = sea_level_density * portable::pow_near_one(temperature_share, density_exponent);
    sigma_root_ = std::sqrt(density_ / sea_level_density);
    s_.v = wind_;
    s_.weak_link_n = site.weak_link_n;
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
        s_.throttle = lever_full;
        break;
    case KEY_THROTTLE_DECR:
        s_.throttle = std::max(0.0, s_.throttle - lever_step);
        break;
    case KEY_THROTTLE_CUT:
        s_.throttle = 0.0;
        break;
    case KEY_MIXTURE_DECR:
        s_.mixture = std::max(0.0, s_.mixture - lever_step);
        s_.running = s_.running && s_.mixture > 0.0;  // no fuel, no engine
        break;
    case KEY_MIXTURE_LEAN:
        s_.mixture = 0.0;
        s_.running = false;
        break;
    case KEY_ENGINE_AUTO_START:
        s_.mixture = lever_full;
        s_.running = !s_.engine_failed;
        break;
    case KEY_ENGINE_AUTO_SHUTDOWN:  // and the hook opens: the release and the abort
        s_.running = false;
        release_cable();
        break;
    case KEY_ELEVATOR_SET:  // positive pushes: trailing edge down
        s_.elevator = axis_fraction(value) * elevator_travel;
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
    case KEY_SPOILERS_OFF:  // the spoilers are the airbrakes: shut
        s_.airbrakes = 0.0;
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
    s_.visitor = true;
    move_stick(std::clamp(position, -1.0, 1.0));
}

void FlightModel::set_airbrakes(double open)
{
    s_.visitor_brakes = true;
    s_.airbrakes = std::clamp(open, 0.0, 1.0);
}

void FlightModel::move_stick(double position)
{
    // An axis reports only when it moves: a key event's elevator holds until then.
    if (position != s_.stick) {
        s_.stick = position;
        s_.elevator = position * elevator_travel;
    }
}

void FlightModel::release_cable()
{
    if (!s_.hooked) {
        return;
    }
    s_.hooked = false;
    s_.tension = 0.0;
    s_.over_tension_steps = 0;
    if (s_.phase == Phase::climb) {
        s_.phase = Phase::free_flight;
    } else if (s_.phase != Phase::free_flight) {
        s_.phase = Phase::landed;
    }
}

void FlightModel::advance(int64_t ms)
{
    if (ms <= 0) {
        return;
    }
    pending_ms_ += ms;
    while (pending_ms_ >= step_ms) {
        const State before = s_;
        pending_ms_ -= step_ms;
        time_ms_ += step_ms;
        step();
        // A step depends on nothing but the state: one that changed nothing (at rest on
        // the start, or stopped after a landing) changes nothing ever again, so the rest
        // of a frame of any length passes at once, with the state stepping would give.
        if (s_ == before) {
            const int64_t steps = pending_ms_ / step_ms;
            pending_ms_ -= steps * step_ms;
            time_ms_ += steps * step_ms;
        }
    }
}

double FlightModel::dynamic_pressure() const
{
    return 0.5 * density_ * s_.v * s_.v;
}

double FlightModel::indicated(double true_speed) const
{
    return true_speed * sigma_root_;
}

double FlightModel::true_speed(double indicated_speed) const
{
    return indicated_speed / sigma_root_;
}

double FlightModel::airspeed_kmh() const
{
    return indicated(s_.v) * 3.6;
}

double FlightModel::true_airspeed_kmh() const
{
    return s_.v * 3.6;
}

FlightModel::Polar FlightModel::polar() const
{
    // D = q S (CD0 + k CL^2) with CL = L / (q S): q S CD0 + (k / (q S)) L^2.
    const double qs = dynamic_pressure() * wing_area;
    if (qs <= 0.0) {
        return Polar{0.0, 0.0};
    }
    return Polar{qs * (zero_lift_drag + airbrake_drag * s_.airbrakes), induced_drag / qs};
}

double FlightModel::drag(double lift) const
{
    return polar().drag(lift);
}

double FlightModel::lift_coefficient(double alpha) const
{
    double coefficient = lift_slope * alpha;
    if (alpha > critical_alpha) {
        coefficient =
            std::max(least_stalled_lift * max_lift_coefficient,
                     max_lift_coefficient - lift_loss_past_stall * (alpha - critical_alpha));
    }
    return coefficient - airbrake_lift * s_.airbrakes;
}

double FlightModel::wanted_alpha() const
{
    return (neutral_lift_coefficient - lift_per_elevator * s_.elevator) / lift_slope;
}

double FlightModel::elevator_lift() const
{
    return lift_coefficient(wanted_alpha()) * dynamic_pressure() * wing_area;
}

// The wing's drag at its angle of attack: the polar's, and the stall's beyond it.
double FlightModel::wing_drag() const
{
    const double qs = dynamic_pressure() * wing_area;
    const double past = std::max(0.0, s_.alpha - critical_alpha);
    return drag(s_.lift) + qs * stall_drag * past;
}

double FlightModel::stick_for_lift(double lift) const
{
    const double qs = dynamic_pressure() * wing_area;
    if (qs <= 0.0) {
        return s_.stick;
    }
    // He stays short of the buffet: the pilot knows where the stall is.
    const double coefficient =
        std::min(lift / qs + airbrake_lift * s_.airbrakes, lift_slope * buffet_alpha * 0.97);
    const double elevator = (neutral_lift_coefficient - coefficient) / lift_per_elevator;
    return std::clamp(elevator / elevator_travel, -1.0, 1.0);
}

void FlightModel::look_at_the_wing()
{
    const bool airborne = s_.phase == Phase::climb || s_.phase == Phase::free_flight;
    s_.buffet = airborne && s_.alpha >= buffet_alpha;
    s_.stalled = airborne && s_.alpha > critical_alpha;
    if (s_.stalled && !s_.first_stall) {
        s_.first_stall = StallEvent{time_s(), s_.h, airspeed_kmh()};
    }
}

double FlightModel::cable_angle() const
{
    return portable::atan2(s_.h, site_.cable_length_m - s_.x);
}

double FlightModel::cable_angle_deg() const
{
    return cable_angle() / deg;
}

double FlightModel::cable_m() const
{
    return s_.hooked ? portable::hypot(site_.cable_length_m - s_.x, s_.h) : 0.0;
}

double FlightModel::climb_angle_deg() const
{
    return s_.gamma / deg;
}

double FlightModel::vertical_speed_ms() const
{
    return s_.v * portable::sin(s_.gamma);
}

double FlightModel::angle_of_attack_deg() const
{
    return s_.alpha / deg;
}

double FlightModel::pitch_deg() const
{
    // On the ground the glider sits on its wheel and skid, the datum about level.
    if (!(s_.phase == Phase::climb || s_.phase == Phase::free_flight)) {
        return 0.0;
    }
    return (s_.gamma + s_.alpha - datum_to_zero_lift) / deg;
}

bool FlightModel::on_ground() const
{
    return s_.phase != Phase::climb && s_.phase != Phase::free_flight;
}

bool FlightModel::at_rest() const
{
    return on_ground() && s_.v - wind_ <= 0.0;
}

double FlightModel::winch_pull_n() const
{
    if (s_.mixture <= 0.0) {
        return 0.0;
    }
    const double full = site_.max_tension_n * (s_.throttle / lever_full) * s_.n1;
    // A fading winch gives less and less of what it gave when the fade began.
    return s_.fade_from_n > 0.0 ? std::min(full, s_.fade_from_n * s_.pull_share) : full;
}

void FlightModel::run_engine(double dt)
{
    const double target = s_.running ? idle_n1 + (1.0 - idle_n1) * (s_.throttle / lever_full) : 0.0;
    if (s_.n1 < target) {
        s_.n1 = std::min(target, s_.n1 + dt / spool_up_s);
    } else {
        s_.n1 = std::max(target, s_.n1 - dt / spool_down_s);
    }
    const LaunchFailure::KindRow* row =
        LaunchFailure::row(s_.failure ? s_.failure->kind : LaunchFailure::Kind::none);
    if (row && row->fade_s > 0.0 && s_.pull_share > row->pull_left) {
        s_.fade_time_s += dt;
        const double share = 1.0 - (1.0 - row->pull_left) * s_.fade_time_s / row->fade_s;
        s_.pull_share = std::max(row->pull_left, share);
    }
}

void FlightModel::step()
{
    const double dt = static_cast<double>(step_ms) / 1000.0;
    run_engine(dt);
    if (s_.phase == Phase::hooked_at_rest && s_.hooked && winch_pull_n() > 0.0) {
        s_.phase = Phase::ground_run;  // the slack is out: the winch pulls
    }
    switch (s_.phase) {
    case Phase::hooked_at_rest:
        s_.load_factor = 1.0;
        s_.acceleration = 0.0;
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
    look_at_the_wing();
    // The pilot looks and moves the stick for the next step: a key event's elevator acts
    // for the step after it, whoever flies.
    if (!s_.visitor && s_.phase == Phase::climb) {
        pilot_on_cable(dt);
    } else if (!s_.visitor && s_.phase == Phase::free_flight) {
        pilot_free();
    }
}

void FlightModel::check_failure()
{
    if (!s_.failure && s_.hooked && s_.phase == Phase::climb && s_.h >= failure_.height_m) {
        if (const LaunchFailure::KindRow* row = LaunchFailure::row(failure_.kind)) {
            s_.weak_link_n = std::min(s_.weak_link_n, row->link_left * site_.weak_link_n);
            if (row->link_left >= 1.0) {  // a worn weak link counts when it parts
                fail(row->kind);
            }
            if (row->fade_s > 0.0) {
                s_.fade_from_n = std::max(s_.tension, 1.0);
            }
            if (row->engine_stops) {
                s_.engine_failed = true;
                s_.running = false;
            }
            if (row->cable_parts) {
                release_cable();
            }
        }
    }
    // The weak link takes a snatch; a tension held above its rating parts it.
    s_.over_tension_steps =
        s_.hooked && s_.tension > s_.weak_link_n ? s_.over_tension_steps + 1 : 0;
    if (s_.over_tension_steps >= steps_in(weak_link_hold_s)) {
        fail(LaunchFailure::Kind::weak_link);
        release_cable();
    }
}

void FlightModel::fail(LaunchFailure::Kind kind)
{
    if (!s_.failure) {
        s_.failure = FailureEvent{kind, time_s(), s_.h};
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
    const double tension = std::min(site_.max_tension_n, site_.weak_link_n) * tension_reserve;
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

double FlightModel::driver_tension(double resistance, double cos_beta) const
{
    const double launch_speed = true_speed(site_.launch_speed_kmh / 3.6);
    const double wanted_acceleration =
        std::min(speed_gain * (launch_speed - s_.v), driver_max_acceleration);
    // A cable pulling from behind gives no forward pull to speak of: all the winch has.
    const double along = std::max(cos_beta, min_cable_cos);
    return std::clamp((site_.mass_kg * wanted_acceleration + resistance) / along, 0.0,
                      winch_pull_n());
}

void FlightModel::fly_on_cable(double dt)
{
    const double weight = site_.mass_kg * gravity;
    const double mass = site_.mass_kg;
    const bool airborne = s_.phase == Phase::climb;

    // The winch driver sets the tension that gives the wanted acceleration, within what
    // the winch has; the elevator sets the lift.
    const portable::SinCos beta =
        portable::sincos(cable_angle() + s_.gamma);  // between the cable and the flight path
    const portable::SinCos path = portable::sincos(s_.gamma);
    s_.alpha = airborne ? wanted_alpha() : 0.0;
    const double lift = airborne ? elevator_lift() : 0.0;
    s_.lift = lift;
    const double resistance =
        wing_drag() + (airborne ? weight * path.sin : rolling_friction * weight);
    const double tension = driver_tension(resistance, beta.cos);
    s_.tension = tension;
    s_.load_factor = airborne ? lift / weight : 1.0;

    double acceleration = (tension * beta.cos - resistance) / mass;
    const double gamma_rate =
        airborne ? (lift - weight * path.cos - tension * beta.sin) / (mass * std::max(s_.v, 1.0))
                 : 0.0;
    const double v_before = s_.v;
    s_.v += acceleration * dt;
    if (!airborne && s_.v < wind_) {
        // The wheel holds the glider until the cable pulls harder than the wind and the
        // ground: it does not roll backwards.
        s_.v = wind_;
        acceleration = (s_.v - v_before) / dt;
    }
    s_.acceleration = acceleration;
    s_.x += (s_.v * path.cos - wind_) * dt;
    s_.h += s_.v * path.sin * dt;
    s_.gamma = std::clamp(s_.gamma + gamma_rate * dt, -steepest_path, steepest_path);
    if (s_.h <= 0.0) {
        s_.h = 0.0;
        if (airborne && s_.gamma < 0.0) {
            s_.gamma = 0.0;
            s_.alpha = 0.0;
            s_.phase = Phase::ground_run;  // back on the wheel, still on the cable
        }
    }

    if (!airborne && indicated(s_.v) >= lift_off_speed) {
        s_.phase = Phase::climb;
    }
    if (cable_angle() >= back_release_angle) {
        release_cable();
    }
}

// The pilot's pitch for the recovery: well below the approach attitude, or very low
// down the approach attitude itself (he eases the back pressure rather than shoves).
double FlightModel::recovery_pitch() const
{
    return s_.h < very_low_m ? approach_pitch() : recovery_attitude;
}

double FlightModel::approach_pitch() const
{
    // The equilibrium glide at the approach speed, shut airbrakes: CL from the weight.
    const double weight = site_.mass_kg * gravity;
    const double approach = FlightModel::approach_speed_kmh / 3.6;  // indicated
    const double qs = 0.5 * sea_level_density * approach * approach * wing_area;
    const double coefficient = weight / qs;
    const double glide = -(zero_lift_drag + induced_drag * coefficient * coefficient) / coefficient;
    return glide + coefficient / lift_slope - datum_to_zero_lift;
}

// The lift that turns the path towards `target` (rad) in about `time` seconds, at most
// at `rate` rad/s either way and never below `least_load` g.
double FlightModel::lift_towards(double target, double time, double down_rate, double up_rate,
                                 double least_load) const
{
    const double weight = site_.mass_kg * gravity;
    const double wanted = std::clamp((target - s_.gamma) / time, -down_rate, up_rate);
    const double lift = weight * portable::cos(s_.gamma) + site_.mass_kg * s_.v * wanted;
    return std::max(lift, least_load * weight);
}

// After a failure: whether the pilot has seen it and had his moment, so acts now.
bool FlightModel::recovering()
{
    switch (s_.recovery) {
    case Recovery::none:
        return false;
    case Recovery::noticing:
        ++s_.noticing_steps;
        if (s_.noticing_steps >= steps_in(recognition_delay_s)) {
            s_.recovery = Recovery::nose_down;
        }
        return true;
    case Recovery::nose_down:
        return true;
    case Recovery::recovered:
        return false;
    }
    return false;
}

void FlightModel::recover()
{
    if (s_.recovery == Recovery::noticing) {
        return;  // hands still, as they were when it happened
    }
    // Very low down there is only the field ahead.
    s_.land_ahead = s_.land_ahead || s_.h < very_low_m;
    // The recovery attitude, held until the approach speed, then the decision and the
    // release.
    const double target_path = recovery_pitch() + datum_to_zero_lift - s_.alpha;
    const bool attitude_reached = pitch_deg() * deg <= recovery_pitch() + 2.0 * deg;
    if (attitude_reached && airspeed_kmh() >= approach_speed_kmh) {
        s_.recovery = Recovery::recovered;
        s_.land_ahead = glide_needed() >= full_brake_glide;
        release_cable();
        return;
    }
    const double lift = lift_towards(target_path, glide_attitude_time, pushover_rate,
                                     rotation_rate * 3.0, least_push_load);
    move_stick(stick_for_lift(lift));
}

void FlightModel::pilot_on_cable(double dt)
{
    const double weight = site_.mass_kg * gravity;
    const double mass = site_.mass_kg;
    const double speed_kmh = airspeed_kmh();
    s_.at_launch_speed =
        s_.at_launch_speed || speed_kmh >= site_.launch_speed_kmh - speed_tolerance_kmh;
    if (s_.recovery == Recovery::none && s_.at_launch_speed &&
        speed_kmh < site_.launch_speed_kmh - speed_drop_kmh) {
        s_.recovery = Recovery::noticing;  // the speed is falling: the pull is going
    }
    if (recovering()) {
        recover();
        return;
    }
    const double theta = cable_angle();
    const portable::SinCos cable = portable::sincos(theta);
    double target = hold_off_angle;
    if (speed_kmh >= site_.min_launch_speed_kmh || s_.gamma > hold_off_angle) {
        // Short of the launch speed the pilot eases the climb, as taught.
        const double shortfall =
            std::max(0.0, site_.launch_speed_kmh - speed_tolerance_kmh - speed_kmh);
        target = std::min(max_cable_to_path - theta, sustainable_climb(cable)) -
                 shortfall * ease_per_kmh;
        target = std::clamp(target, 0.0, full_climb_angle);
    }
    const double next =
        std::clamp(target, s_.gamma - rotation_rate * dt, s_.gamma + rotation_rate * dt);
    const double gamma_rate = (next - s_.gamma) / dt;

    // The lift for that turn of the path, with the tension it brings through the cable's
    // downward pull: six rounds of substitution settle them.
    const portable::SinCos beta = portable::sincos(theta + s_.gamma);
    const portable::SinCos path = portable::sincos(s_.gamma);
    double lift = weight * path.cos + mass * s_.v * gamma_rate;
    for (int i = 0; i < 6; ++i) {
        const double tension = driver_tension(drag(lift) + weight * path.sin, beta.cos);
        lift = weight * path.cos + tension * beta.sin + mass * s_.v * gamma_rate;
    }
    move_stick(stick_for_lift(lift));
}

void FlightModel::fly_free(double dt)
{
    const double weight = site_.mass_kg * gravity;
    const double mass = site_.mass_kg;
    const portable::SinCos path = portable::sincos(s_.gamma);
    s_.alpha = wanted_alpha();
    const double lift = elevator_lift();
    s_.lift = lift;
    s_.load_factor = lift / weight;
    const double gamma_rate = (lift - weight * path.cos) / (mass * std::max(s_.v, 1.0));
    const double acceleration = -gravity * path.sin - wing_drag() / mass;
    s_.acceleration = acceleration;
    s_.v = std::max(0.0, s_.v + acceleration * dt);
    s_.x += (s_.v * path.cos - wind_) * dt;
    s_.h += s_.v * path.sin * dt;
    s_.gamma = std::clamp(s_.gamma + gamma_rate * dt, -steepest_path, steepest_path);
    if (s_.h <= 0.0) {
        s_.h = 0.0;
        s_.gamma = 0.0;
        s_.alpha = 0.0;
        s_.lift = 0.0;
        s_.load_factor = 1.0;
        s_.phase = Phase::landed;
    }
}

void FlightModel::pilot_free()
{
    if (s_.failure && s_.recovery == Recovery::none) {
        s_.recovery = Recovery::noticing;  // the cable went: a bang and a lurch
    }
    if (recovering()) {
        recover();
    } else {
        glide();
    }
    if (s_.land_ahead && !s_.visitor_brakes) {
        brake_for_the_field();
    }
}

void FlightModel::glide()
{
    const double weight = site_.mass_kg * gravity;
    // Equilibrium glide at this speed, then nose up when fast and down when slow.
    const double glide = -portable::asin(std::clamp(drag(weight) / weight, 0.0, 1.0));
    const double approach = true_speed(approach_speed_kmh / 3.6);
    const double target = glide + glide_speed_gain * (s_.v - approach);
    const double lift =
        lift_towards(target, glide_attitude_time, push_rate, rotation_rate * 3.0, 0.0);
    move_stick(stick_for_lift(lift));
}

double FlightModel::glide_needed() const
{
    // Touching down with room for the ground roll and a margin before the field's end.
    const double ground_speed = std::max(0.0, s_.v - wind_);
    const double roll = ground_speed * ground_speed / (2.0 * brake_deceleration);
    const double room = field_end_m() - field_end_margin - roll - s_.x;
    return s_.h > 0.0 ? room / s_.h : 0.0;
}

void FlightModel::brake_for_the_field()
{
    // The airbrakes that make the glide through the air, at the approach speed, as steep
    // as the field left ahead wants; near the ground he leaves them as they are.
    if (s_.h < hold_brakes_below_m) {
        return;
    }
    const double approach = approach_speed_kmh / 3.6;
    const double coefficient =
        2.0 * site_.mass_kg * gravity / (sea_level_density * wing_area * approach * approach);
    const double ground_speed = true_speed(approach) - wind_;
    const double through_air =
        ground_speed > 0.0 ? glide_needed() * true_speed(approach) / ground_speed : 0.0;
    const double wanted_drag = through_air > 0.0 ? coefficient / through_air : 1.0;
    const double brakes =
        (wanted_drag - zero_lift_drag - induced_drag * coefficient * coefficient) / airbrake_drag;
    s_.airbrakes = std::clamp(brakes, 0.0, 1.0);
}

void FlightModel::roll(double dt)
{
    s_.gamma = 0.0;
    s_.h = 0.0;
    s_.alpha = 0.0;
    s_.load_factor = 1.0;
    const double before = s_.v - wind_;
    const double ground_speed = std::max(0.0, before - brake_deceleration * dt);
    s_.acceleration = (ground_speed - before) / dt;
    s_.v = ground_speed + wind_;
    s_.x += ground_speed * dt;
}

std::optional<double> FlightModel::value(uint32_t token) const
{
    switch (token) {
    case token::on_ground:
        return on_ground() ? 1.0 : 0.0;
    case token::airspeed:
        // indicated; the airspeed indicator's pitot reads no flow from behind
        return std::max(0.0, indicated(s_.v)) * knots_per_ms;
    case token::wind_speed:
        return std::abs(site_.headwind_kmh) / 1.852;
    case token::altitude:
        return site_.field_elevation_m + s_.h;
    case token::ground_altitude:
        return site_.field_elevation_m * 256.0;
    case token::vertical_speed:
        return vertical_speed_ms() * 256.0;
    case token::throttle:
        return s_.throttle;
    case token::mixture:
        return s_.mixture;
    case token::n1:
        return s_.n1 * lever_full;
    case token::elevator:
        return s_.elevator;
    case token::units:
        return 2.0;
    default:
        return std::nullopt;
    }
}

}  // namespace tarnwick::bench
