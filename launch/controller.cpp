// The launch controller: ready, pull, release, release tail, all timed by comparing
// launch clock readings inside the per-frame step.
#include "launch/clock.h"
#include "launch/launch_state.h"
#include "launch/sounds.h"
#include "module/host_services.h"
#include "module/host_vars.h"
#include "module/number_text.h"

uint16_t lamp_state = LAMP_OFF;
int32_t switch_position = SWITCH_DOWN;
int32_t launch_active = 0;
int32_t release_active = 0;
int32_t blink_on = 0;
int32_t release_sound_done = 0;
int32_t lamp_latch = 0;
uint32_t launch_seconds = 0;
uint32_t release_start_second = 0;
float ground_altitude_m = 0.0f;
double release_height_m = 450.0;
int32_t blink_stamp = 0;
int32_t burst_stamp = 0;
int32_t second_stamp = 0;

namespace {

constexpr int32_t BLINK_PERIOD_MS = 500;
constexpr int32_t SECOND_MS = 1000;
constexpr int32_t BURST_SPACING_MS = 300;
constexpr double KNOTS_TO_KMH = 1.852;
constexpr double SPEED_MARGIN_KMH = 1.0;
constexpr double GROUND_ALTITUDE_SCALE = 256.0;
constexpr double GROUND_EVENT_FACTOR = -3.0;
constexpr double RELEASE_EVENT_FACTOR = 15.0;
constexpr uint32_t RELEASE_TAIL_SECONDS = 15;

uint32_t time_limit_seconds(double height_m)
{
    if (height_m < 375.0)
        return 50;
    if (height_m < 525.0)
        return 65;
    return 70;
}

constexpr uint32_t START_BURST[] = {
    KEY_EVENT_65694, KEY_EVENT_65706, KEY_EVENT_65695, KEY_EVENT_66276, KEY_EVENT_66277, KEY_EVENT_65696,
    KEY_EVENT_66278, KEY_EVENT_66279, KEY_EVENT_66065, KEY_EVENT_66224, KEY_EVENT_65596,
};

void send_release_burst(void)
{
    send_event(KEY_EVENT_66531);
    send_event(KEY_EVENT_65777);
    send_event(KEY_EVENT_65602);
}

void send_end_pair(void)
{
    send_event(KEY_EVENT_65778);
    send_event(KEY_EVENT_65604);
}

// The speed margin is met when the speed exceeds the reference by more than 1 km/h.
// Both speeds are held at single precision; their difference is taken in double so
// every build compares the same number.
bool speed_margin_met(void)
{
    const float speed_kmh = static_cast<float>(read_var(speed_var) * KNOTS_TO_KMH);
    const float ref_kmh = static_cast<float>(read_var(ref_speed_var) * KNOTS_TO_KMH);
    return static_cast<double>(speed_kmh) - static_cast<double>(ref_kmh) > SPEED_MARGIN_KMH;
}

void pull_phase_work(void)
{
    // 3.1 latch
    if (lamp_latch && lamp_state == LAMP_GREEN) {
        send_event(KEY_EVENT_65907);
        lamp_latch = 0;
    }

    // 3.2 speed lamp
    if (speed_margin_met()) {
        lamp_state = LAMP_YELLOW;
    } else if (blink_on) {
        play_sound(warning_sound, LAUNCH_SOUND_VOLUME);
        lamp_state = LAMP_YELLOW;
    } else {
        lamp_state = LAMP_OFF;
    }

    // 3.3 height test
    const double altitude = read_var(altitude_var);
    if (static_cast<double>(ground_altitude_m) + release_height_m < altitude)
        release_active = 1;

    // 3.4 time limit
    if (launch_seconds > time_limit_seconds(release_height_m))
        release_active = 1;

    // 3.5 release work
    if (!release_active)
        return;
    if (!release_sound_done) {
        play_sound(release_sound, LAUNCH_SOUND_VOLUME);
        release_sound_done = 1;
    }
    lamp_state = LAMP_RED;
    const int32_t t = launch_clock_ms();
    if (clock_diff(t, burst_stamp) > BURST_SPACING_MS) {
        send_release_burst();
        burst_stamp = t;
    }
    const double stop_128 = read_var(token128_stop_var);
    const double stop_130 = read_var(token130_stop_var);
    if (stop_128 == 0.0 && stop_130 == 0.0) {
        send_end_pair();
        release_start_second = launch_seconds;
        launch_active = 0;
    }
}

void release_events(void)
{
    const double p = read_var(token65_var) * RELEASE_EVENT_FACTOR;
    send_event(KEY_EVENT_65694, to_int32(p));

    // Only in the release tail: during a release not yet reported done,
    // release_start_second still holds the previous launch's value.
    if (!launch_active && launch_seconds == release_start_second + RELEASE_TAIL_SECONDS) {
        send_event(KEY_EVENT_65694, to_int32(static_cast<double>(static_cast<float>(p))));
        switch_position = SWITCH_DOWN;
        lamp_state = LAMP_OFF;
        release_active = 0;
    }
}

}  // namespace

double FSAPI launch_update(ELEMENT_ICON*)
{
    // 1. ready test
    if (read_var(start_gate_var) != 0.0 && !launch_active && !release_active && lamp_state == LAMP_OFF) {
        lamp_state = LAMP_GREEN;
        release_sound_done = 0;
    }

    // 2. blink, in every phase
    const int32_t t = launch_clock_ms();
    if (clock_diff(t, blink_stamp) > BLINK_PERIOD_MS) {
        blink_on = !blink_on;
        blink_stamp = t;
    }

    // 3. pull phase
    if (launch_active)
        pull_phase_work();

    // 4. release events
    if (release_active)
        release_events();

    // 5. second counter
    if (launch_active || release_active) {
        const int32_t now = launch_clock_ms();
        if (clock_diff(now, second_stamp) > SECOND_MS) {
            ++launch_seconds;
            second_stamp = now;
        }
    }

    // 6. the lever's picture
    return static_cast<double>(switch_position - 1);
}

uint32_t FSAPI start_launch(PIXPOINT*, uint32_t mouse_flags)
{
    if (read_var(start_gate_var) == 0.0 || launch_active)
        return mouse_flags;

    for (uint32_t event : START_BURST)
        send_event(event);

    ground_altitude_m = static_cast<float>(read_var(ground_altitude_var) / GROUND_ALTITUDE_SCALE);
    if (ground_altitude_m > 0.0f)
        send_event(KEY_EVENT_65694, to_int32(static_cast<double>(ground_altitude_m) * GROUND_EVENT_FACTOR));

    launch_seconds = 0;
    const int32_t t = launch_clock_ms();
    second_stamp = t;
    blink_stamp = t;

    launch_active = 1;
    release_active = 0;

    if (switch_position != SWITCH_UP)
        play_sound(switch_sound, SWITCH_SOUND_VOLUME);
    switch_position = SWITCH_UP;
    return mouse_flags;
}

uint32_t FSAPI stop_launch(PIXPOINT*, uint32_t mouse_flags)
{
    if (launch_active || release_active) {
        lamp_state = LAMP_OFF;
        send_event(KEY_EVENT_66531);
        send_event(KEY_EVENT_65778);
        send_event(KEY_EVENT_65604);
        launch_active = 0;
        release_active = 0;
        send_event(KEY_EVENT_66224);
        send_event(KEY_EVENT_65596);
        send_event(KEY_EVENT_66065);
        send_event(KEY_EVENT_65778);
        send_event(KEY_EVENT_65604);
    }
    if (switch_position != SWITCH_DOWN)
        play_sound(switch_sound, SWITCH_SOUND_VOLUME);
    switch_position = SWITCH_DOWN;
    return mouse_flags;
}

void toggle_lamp_latch(void)
{
    if (lamp_state != LAMP_GREEN)
        return;
    lamp_latch = !lamp_latch;
    send_event(KEY_EVENT_65907);
}
