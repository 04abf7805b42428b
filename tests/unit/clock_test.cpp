#include "launch/clock.h"
#include "platform/system_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchClock, ElapsedMillisecondsBorrowAndWrap)
{
    const struct {
        time_stamp base, now;
        int32_t ms;
    } cases[] = {
        {{1000, 900}, {1002, 100}, 1200},
        {{1000, 900}, {1000, 900}, 0},
        {{1000, 900}, {1000, 899}, -1},
        {{1000, 0}, {1000 + 2147483, 647}, INT32_MAX},
        {{1000, 0}, {1000 + 2147483, 648}, INT32_MIN},  // past 24.9 days it wraps
        {{INT32_MAX, 999}, {INT32_MIN, 0}, 1},          // the seconds wrap in 2038
    };
    for (const auto& c : cases)
        EXPECT_EQ(clock_elapsed_ms(c.base, c.now), c.ms) << c.base.seconds << " " << c.now.seconds;
}

TEST(LaunchClock, DifferencesStayRightAcrossTheWrap)
{
    EXPECT_EQ(clock_diff(INT32_MIN + 100, INT32_MAX - 400), 501);
    EXPECT_EQ(clock_diff(INT32_MAX - 400, INT32_MIN + 100), -501);
    EXPECT_EQ(clock_diff(1000, 500), 500);
}

TEST(CivilTime, DaysFromCivil)
{
    const struct {
        int64_t year;
        unsigned month, day;
        int64_t days;
    } cases[] = {
        {1970, 1, 1, 0},      {1969, 12, 31, -1},  {2000, 3, 1, 11017},   {2002, 6, 1, 11839},
        {2038, 1, 19, 24855}, {2106, 2, 7, 49710}, {2400, 2, 29, 157113}, {1900, 3, 1, -25508},
    };
    for (const auto& c : cases)
        EXPECT_EQ(days_from_civil(c.year, c.month, c.day), c.days)
            << c.year << "-" << c.month << "-" << c.day;
}

}  // namespace
