// The launch controller: ready, pull, release, release tail, all timed by comparing
// launch clock readings inside the per-frame step.
#include "launch/controller.h"

#include <stddef.h>

#include "launch/clock.h"
#include "launch/sounds.h"
#include "module/host_services.h"
#include "module/host_vars.h"
#include "module/key_events.h"
#include "module/number_text.h"

namespace {

// The whole launch state; idle at load, and nothing outside this file writes it.
struct launch_state_record {
    lamp_picture lamp_state;
    lever_position switch_position;
    bool launch_active;   // pull phase, and release phase until reported done
    bool release_active;  // release phase and release tail
    bool blink_on;
    bool release_sound_done;  // since the lamp last turned green
    bool lamp_latch;
    uint32_t launch_seconds;
    uint32_t release_start_second;
    float ground_altitude_m;
    double release_height_m;
    int32_t blink_stamp;
    int32_t burst_stamp;
    int32_t second_stamp;
};

constinit launch_state_record state = {
    .lamp_state = lamp_picture::off,
    .switch_position = lever_position::down,
    .launch_active = false,
    .release_active = false,
    .blink_on = false,
    .release_sound_done = false,
    .lamp_latch = false,
    .launch_seconds = 0,
    .release_start_second = 0,
    .ground_altitude_m = 0.0f,
    .release_height_m = 450.0,
    .blink_stamp = 0,
    .burst_stamp = 0,
    .second_stamp = 0,
};

constexpr int32_t BLINK_PERIOD_MS = 500;
constexpr int32_t SECOND_MS = 1000;
constexpr int32_t BURST_SPACING_MS = 300;
constexpr double KNOTS_TO_KMH = 1.852;
constexpr double SPEED_MARGIN_KMH = 1.0;
constexpr double GROUND_ALTITUDE_SCALE = 256.0;
constexpr double GROUND_EVENT_FACTOR = -3.0;
constexpr double RELEASE_EVENT_FACTOR = 15.0;
constexpr uint32_t RELEASE_TAIL_SECONDS = 15;

// The key event sequences, each sent whole with value 0.
constexpr uint32_t START_BURST[] = {
    KEY_ELEVATOR_SET,       KEY_ELEVATOR_TRIM_SET, KEY_AILERON_SET,      KEY_AILERON_TRIM_LEFT,
    KEY_AILERON_TRIM_RIGHT, KEY_RUDDER_SET,        KEY_RUDDER_TRIM_LEFT, KEY_RUDDER_TRIM_RIGHT,
    KEY_SPOILERS_OFF,       KEY_ENGINE_AUTO_START, KEY_THROTTLE_FULL,
};
constexpr uint32_t ABORT_BURST[] = {
    KEY_ENGINE_AUTO_SHUTDOWN, KEY_MIXTURE_LEAN, KEY_THROTTLE_CUT, KEY_ENGINE_AUTO_START,
    KEY_THROTTLE_FULL,        KEY_SPOILERS_OFF, KEY_MIXTURE_LEAN, KEY_THROTTLE_CUT,
};
constexpr uint32_t RELEASE_BURST[] = {KEY_ENGINE_AUTO_SHUTDOWN, KEY_MIXTURE_DECR,
                                      KEY_THROTTLE_DECR};
constexpr uint32_t END_PAIR[] = {KEY_MIXTURE_LEAN, KEY_THROTTLE_CUT};

template <size_t N>
void send_sequence(const uint32_t (&events)[N])
{
    for (uint32_t event : events)
        send_event(event);
}

uint32_t time_limit_seconds(double height_m)
{
    if (height_m < 375.0)
        return 50;
    if (height_m < 525.0)
        return 65;
    return 70;
}

// ---- the steps of a frame ------------------------------------------------------

void turn_ready_when_gate_opens(void)
{
    if (read_var(aircraft_on_ground_var) != 0.0 && !state.launch_active && !state.release_active &&
        state.lamp_state == lamp_picture::off) {
        state.lamp_state = lamp_picture::green;
        state.release_sound_done = false;
    }
}

// In every phase, so the pull's first blink comes at its own pace.
void blink(void)
{
    const int32_t t = launch_clock_ms();
    if (clock_diff(t, state.blink_stamp) > BLINK_PERIOD_MS) {
        state.blink_on = !state.blink_on;
        state.blink_stamp = t;
    }
}

void send_latched_event(void)
{
    if (state.lamp_latch && state.lamp_state == lamp_picture::green) {
        send_event(KEY_PANEL_2);
        state.lamp_latch = false;
    }
}

// The speed margin is met when the speed exceeds the reference by more than 1 km/h.
// Both speeds are held at single precision; their difference is taken in double so
// every build compares the same number.
bool speed_margin_met(void)
{
    const float speed_kmh = static_cast<float>(read_var(airspeed_var) * KNOTS_TO_KMH);
    const float ref_kmh = static_cast<float>(read_var(ambient_wind_vel_var) * KNOTS_TO_KMH);
    return static_cast<double>(speed_kmh) - static_cast<double>(ref_kmh) > SPEED_MARGIN_KMH;
}

void show_speed_margin(void)
{
    if (speed_margin_met()) {
        state.lamp_state = lamp_picture::yellow;
    } else if (state.blink_on) {
        play_sound(warning_sound, LAUNCH_SOUND_VOLUME);
        state.lamp_state = lamp_picture::yellow;
    } else {
        state.lamp_state = lamp_picture::off;
    }
}

void test_release_height(void)
{
    const double altitude = read_var(plane_altitude_var);
    if (static_cast<double>(state.ground_altitude_m) + state.release_height_m < altitude)
        state.release_active = true;
}

void test_time_limit(void)
{
    if (state.launch_seconds > time_limit_seconds(state.release_height_m))
        state.release_active = true;
}

void release_work(void)
{
    if (!state.release_sound_done) {
        play_sound(release_sound, LAUNCH_SOUND_VOLUME);
        state.release_sound_done = true;
    }
    state.lamp_state = lamp_picture::red;
    const int32_t t = launch_clock_ms();
    if (clock_diff(t, state.burst_stamp) > BURST_SPACING_MS) {
        send_sequence(RELEASE_BURST);
        state.burst_stamp = t;
    }
    const double throttle = read_var(engine1_throttle_lever_pos_release_var);
    const double mixture = read_var(engine1_mixture_lever_pos_release_var);
    if (throttle == 0.0 && mixture == 0.0) {
        send_end_pair();
        state.release_start_second = state.launch_seconds;
        state.launch_active = false;
    }
}

void pull_phase_work(void)
{
    send_latched_event();
    show_speed_margin();
    test_release_height();
    test_time_limit();
    if (state.release_active)
        release_work();
}

void release_events(void)
{
    const double p = read_var(vertical_speed_var) * RELEASE_EVENT_FACTOR;
    send_event(KEY_ELEVATOR_SET, to_int32(p));

    // Only in the release tail: during a release not yet reported done,
    // release_start_second still holds the previous launch's value.
    if (!state.launch_active &&
        state.launch_seconds == state.release_start_second + RELEASE_TAIL_SECONDS) {
        send_event(KEY_ELEVATOR_SET, to_int32(static_cast<double>(static_cast<float>(p))));
        state.switch_position = lever_position::down;
        state.lamp_state = lamp_picture::off;
        state.release_active = false;
    }
}

void count_seconds(void)
{
    if (!state.launch_active && !state.release_active)
        return;
    const int32_t now = launch_clock_ms();
    if (clock_diff(now, state.second_stamp) > SECOND_MS) {
        ++state.launch_seconds;
        state.second_stamp = now;
    }
}

double lever_picture(void)
{
    return static_cast<double>(static_cast<int32_t>(state.switch_position) - 1);
}

void move_lever(lever_position position)
{
    if (state.switch_position != position)
        play_sound(switch_sound, SWITCH_SOUND_VOLUME);
    state.switch_position = position;
}

}  // namespace

double FSAPI launch_update(ELEMENT_ICON*)
{
    turn_ready_when_gate_opens();
    blink();
    if (state.launch_active)
        pull_phase_work();
    if (state.release_active)
        release_events();
    count_seconds();
    return lever_picture();
}

uint32_t FSAPI start_launch(PIXPOINT*, uint32_t mouse_flags)
{
    if (read_var(aircraft_on_ground_var) == 0.0 || state.launch_active)
        return mouse_flags;

    send_sequence(START_BURST);

    // The quotient, not the single-precision altitude kept from it, decides the event.
    const double ground_altitude = read_var(ground_altitude_var) / GROUND_ALTITUDE_SCALE;
    state.ground_altitude_m = static_cast<float>(ground_altitude);
    if (ground_altitude > 0.0)
        send_event(KEY_ELEVATOR_SET,
                   to_int32(static_cast<double>(state.ground_altitude_m) * GROUND_EVENT_FACTOR));

    state.launch_seconds = 0;
    const int32_t t = launch_clock_ms();
    state.second_stamp = t;
    state.blink_stamp = t;

    state.launch_active = true;
    state.release_active = false;

    move_lever(lever_position::up);
    return mouse_flags;
}

uint32_t FSAPI stop_launch(PIXPOINT*, uint32_t mouse_flags)
{
    if (state.launch_active || state.release_active) {
        state.lamp_state = lamp_picture::off;
        state.launch_active = false;
        state.release_active = false;
        send_sequence(ABORT_BURST);
    }
    move_lever(lever_position::down);
    return mouse_flags;
}

lamp_picture lamp_state(void)
{
    return state.lamp_state;
}

uint32_t launch_seconds(void)
{
    return state.launch_seconds;
}

double release_height_m(void)
{
    return state.release_height_m;
}

void set_release_height_m(double height_m)
{
    state.release_height_m = height_m;
}

void toggle_lamp_latch(void)
{
    if (state.lamp_state != lamp_picture::green)
        return;
    state.lamp_latch = !state.lamp_latch;
    send_event(KEY_PANEL_2);
}

void send_end_pair(void)
{
    send_sequence(END_PAIR);
}
