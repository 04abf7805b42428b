// The host variable tokens the module reads, by the host's published names, with the
// unit the host gives each value in. Shared with every substitute host: the bench's
// flight model sets them by these names, scripts may name them, and the page takes
// the table as a constant. A token's number is written here and nowhere else.
#pragma once

#include <stdint.h>

enum : uint32_t {
    TICK18 = 1,
    GROUND_ALTITUDE = 2,
    AIRCRAFT_ON_GROUND = 60,
    AIRSPEED = 61,
    VERTICAL_SPEED = 65,
    PLANE_ALTITUDE = 73,
    ENGINE1_THROTTLE_LEVER_POS = 128,
    ENGINE1_MIXTURE_LEVER_POS = 130,
    ENGINE1_N1_RPM = 135,
    DISPLAY_UNITS = 335,
    AMBIENT_WIND_VEL = 343,
    ELEVATOR_DEFLECTION = 782,
};

// One row a token: its number, the host's name, and what the host's value is in.
struct HostToken {
    uint32_t id;
    const char* name;
    const char* unit;
};

inline constexpr HostToken host_tokens[] = {
    {TICK18, "TICK18", "a counter the host steps 18 times a second"},
    {GROUND_ALTITUDE, "GROUND_ALTITUDE", "metres x 256"},
    {AIRCRAFT_ON_GROUND, "AIRCRAFT_ON_GROUND", "non-zero on the ground"},
    {AIRSPEED, "AIRSPEED", "knots"},
    {VERTICAL_SPEED, "VERTICAL_SPEED", "m/s x 256, up positive"},
    {PLANE_ALTITUDE, "PLANE_ALTITUDE", "metres above sea level"},
    {ENGINE1_THROTTLE_LEVER_POS, "ENGINE1_THROTTLE_LEVER_POS", "16384 = full"},
    {ENGINE1_MIXTURE_LEVER_POS, "ENGINE1_MIXTURE_LEVER_POS", "16384 = full rich"},
    {ENGINE1_N1_RPM, "ENGINE1_N1_RPM", "16384 = 100 %"},
    {DISPLAY_UNITS, "DISPLAY_UNITS", "2 = metric, altitudes in metres"},
    {AMBIENT_WIND_VEL, "AMBIENT_WIND_VEL", "knots"},
    {ELEVATOR_DEFLECTION, "ELEVATOR_DEFLECTION", "radians"},
};

inline constexpr int host_token_count =
    static_cast<int>(sizeof host_tokens / sizeof host_tokens[0]);

// The row of a token's number or name; null for one the module does not use.
constexpr const HostToken* host_token_by_id(uint32_t id)
{
    for (const HostToken& token : host_tokens)
        if (token.id == id)
            return &token;
    return nullptr;
}
