// The lamp's pictures: the lamp gauge's icon value is the picture's number, the order of
// its bitmaps in resources/tarnwick.rc (lamp_off.bmp first). A picture is a state of the
// lamp; its glass colour is how a host without the bitmaps (the timeline, the page) draws
// it, the colour resources/generate_resources.py paints the glass in.
#pragma once

#include <stdint.h>

enum class lamp_picture : uint16_t {
    off = 0,
    yellow = 1,
    red = 2,
    green = 3,
};

struct LampPicture {
    lamp_picture picture;
    const char* state;   // the picture's name: lamp_STATE.bmp
    const char* colour;  // the glass's colour in words
    int32_t glass_rgb;   // 0xRRGGBB
    const char* says;    // what the lamp tells the pilot
};

// Every picture once, in the order a key lists them: ready first, as a launch goes.
inline constexpr LampPicture lamp_pictures[] = {
    {lamp_picture::green, "green", "green", 0x10CE00, "ready"},
    {lamp_picture::yellow, "yellow", "yellow", 0xFFFF63, "pull"},
    {lamp_picture::red, "red", "red", 0xFF0000, "release"},
    {lamp_picture::off, "off", "olive", 0x9F8E63, "dark"},
};

inline constexpr int lamp_picture_count =
    static_cast<int>(sizeof lamp_pictures / sizeof lamp_pictures[0]);

// The row of a picture's number; null for a number that is no picture.
constexpr const LampPicture* lamp_picture_by_number(int number)
{
    for (const LampPicture& row : lamp_pictures)
        if (static_cast<int>(row.picture) == number)
            return &row;
    return nullptr;
}
