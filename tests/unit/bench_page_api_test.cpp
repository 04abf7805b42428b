// The page's contract with its host: what it refuses and what it hands the page.
#include "bench/web/page_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "bench/model/flight_model.h"
#include "bench/model/timeline.h"
#include "gauges/display_lines.h"
#include "launch/lamp_pictures.h"
#include "module/host_tokens.h"

namespace {

using namespace tarnwick::bench;
namespace api = tarnwick::bench::page_api;

// The host refuses what `model winch` refuses, whatever the page's inputs let through.
TEST(PageApi, SettingsOutsideTheModelsRangesAreRefusedWithTheRange)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        api::SettingIndex setting;
        double value;
        bool taken;
    };
    const Case cases[] = {
        {api::headwind_setting, 0.0, true},      {api::headwind_setting, -20.0, true},
        {api::headwind_setting, 60.0, true},     {api::headwind_setting, 60.001, false},
        {api::headwind_setting, 500.0, false},   {api::headwind_setting, 1e308, false},
        {api::headwind_setting, inf, false},     {api::headwind_setting, std::nan(""), false},
        {api::elevation_setting, -100.0, false}, {api::elevation_setting, 3000.0, true},
        {api::cable_setting, 100.0, false},      {api::cable_setting, 1e12, false},
        {api::cable_setting, 1200.0, true},
    };
    for (const Case& c : cases) {
        const api::Setting& setting = api::settings[c.setting];
        std::string message;
        EXPECT_EQ(api::in_range(setting, c.value, message), c.taken)
            << setting.label << " " << c.value;
        if (!c.taken) {
            char range[64];
            std::snprintf(range, sizeof range, "%g to %g", setting.range.min, setting.range.max);
            EXPECT_NE(message.find(range), std::string::npos) << message;
        }
    }
}

TEST(PageApi, AFailureChoiceStandsForTheModelsKindAndHeight)
{
    using Kind = LaunchFailure::Kind;
    using Band = LaunchFailure::Band;
    const LaunchFailure low =
        api::failure_of(static_cast<int>(Kind::cable_break), static_cast<int>(Band::low), 7);
    EXPECT_EQ(low.kind, Kind::cable_break);
    EXPECT_EQ(low.height_m, LaunchFailure::height_for(Band::low));
    const LaunchFailure random =
        api::failure_of(static_cast<int>(Kind::winch_power), static_cast<int>(Band::random), 7);
    EXPECT_EQ(random.height_m, LaunchFailure::height_for(Band::random, 7));
    // None, and numbers the page has no business sending, plan no failure.
    for (const auto& [kind, band] :
         {std::pair{0, 0}, std::pair{9, 0}, std::pair{1, 9}, std::pair{-1, 0}}) {
        EXPECT_EQ(api::failure_of(kind, band, 0).kind, Kind::none) << kind << " " << band;
    }
    // Every kind and band of the model's tables reaches the page, by number, key and
    // name, and comes back as the model's failure.
    const nlohmann::json failures = api::constants()["failures"];
    ASSERT_EQ(failures["kinds"].size(), LaunchFailure::kinds.size());
    ASSERT_EQ(failures["bands"].size(), LaunchFailure::bands.size());
    for (std::size_t k = 0; k < LaunchFailure::kinds.size(); ++k) {
        const LaunchFailure::KindRow& row = LaunchFailure::kinds[k];
        EXPECT_EQ(failures["kinds"][k]["id"], static_cast<int>(row.kind));
        EXPECT_EQ(failures["kinds"][k]["key"], std::string(row.id));
        EXPECT_EQ(failures["kinds"][k]["name"], std::string(row.name));
        for (const LaunchFailure::BandRow& band : LaunchFailure::bands) {
            const LaunchFailure planned =
                api::failure_of(static_cast<int>(row.kind), static_cast<int>(band.band), 3);
            EXPECT_EQ(planned.kind, row.kind) << row.name << " " << band.name;
            EXPECT_EQ(planned.height_m, LaunchFailure::height_for(band.band, 3));
        }
    }
}

// The page draws the lamp in the timeline's colours, and reads each figure by its name.
TEST(PageApi, ConstantsCarryTheTimelinesPaletteAndEveryFigure)
{
    const nlohmann::json constants = api::constants();
    const auto& lamp = constants["lamp"];
    ASSERT_EQ(lamp["colours"].size(), static_cast<std::size_t>(lamp_picture_count));
    for (const LampPicture& picture : lamp_pictures) {
        const int number = static_cast<int>(picture.picture);
        char css[8];
        std::snprintf(css, sizeof css, "#%06x", picture.glass_rgb);
        EXPECT_EQ(lamp[picture.state], number) << picture.state;
        EXPECT_EQ(lamp["colours"].at(static_cast<std::size_t>(number)), css) << picture.state;
        EXPECT_EQ(lamp_glass_rgb(number + 0.5), picture.glass_rgb) << "the timeline's colour";
    }
    ASSERT_EQ(constants["figures"].size(), static_cast<std::size_t>(api::figure_count));
    EXPECT_EQ(constants["figures"][api::pending_events], "pendingEvents");
    EXPECT_EQ(constants["settings"][api::cable_setting]["max"], setting::cable_length.max);
}

// The lamp's pictures are numbered 0 up without a gap, each once, so that a number is
// an index into the page's palette; a value that is no picture draws dark.
TEST(LampPictures, EveryNumberUpToTheCountIsOnePicture)
{
    for (int number = 0; number < lamp_picture_count; ++number) {
        int rows = 0;
        for (const LampPicture& picture : lamp_pictures)
            rows += static_cast<int>(picture.picture) == number ? 1 : 0;
        EXPECT_EQ(rows, 1) << "picture " << number;
    }
    const int dark = lamp_glass_rgb(static_cast<double>(lamp_picture::off));
    for (const double odd : {-1.0, static_cast<double>(lamp_picture_count), 1e300, std::nan("")})
        EXPECT_EQ(lamp_glass_rgb(odd), dark) << odd;
}

// The page, the bench's model and the module speak of the host's variables by the names
// of module/host_tokens.h: the page is handed the whole table, and the model answers
// the tokens it lists and no other.
TEST(HostTokens, ThePageAndTheModelTakeTheirTokensFromTheTable)
{
    const nlohmann::json tokens = api::constants()["tokens"];
    EXPECT_EQ(tokens.size(), static_cast<std::size_t>(host_token_count));
    for (const HostToken& token : host_tokens) {
        ASSERT_TRUE(tokens.contains(token.name)) << token.name;
        EXPECT_EQ(tokens[token.name]["id"], token.id) << token.name;
        EXPECT_EQ(tokens[token.name]["unit"], token.unit) << token.name;
    }
    const FlightModel model;
    for (const uint32_t token : FlightModel::tokens)
        EXPECT_NE(host_token_by_id(token), nullptr) << "the model answers token " << token;
    for (const HostToken& token : host_tokens) {
        const bool listed = std::find(FlightModel::tokens.begin(), FlightModel::tokens.end(),
                                      token.id) != FlightModel::tokens.end();
        EXPECT_EQ(model.value(token.id).has_value(), listed) << token.name;
    }
}

// The page's key to the display names each line in a pilot's words with its unit, and
// for developers what the module reads by the host's name; one entry a line.
TEST(PageApi, TheDisplayKeyHasOneEntryALineByTheHostsNames)
{
    const nlohmann::json key = api::constants()["displayLines"];
    ASSERT_EQ(key.size(), static_cast<std::size_t>(display_line_count));
    for (int line = 0; line < display_line_count; ++line) {
        const nlohmann::json& entry = key[static_cast<std::size_t>(line)];
        const std::string label = entry["label"];
        const std::string host = entry["host"];
        const DisplayLine& row = display_lines[line];
        EXPECT_EQ(label, std::string(row.label) + ", " + row.unit);
        const HostToken* token = host_token_by_id(row.token);
        EXPECT_EQ(token != nullptr, row.token != 0) << host;
        if (token) {
            EXPECT_EQ(host, std::string(row.shows) + " (" + token->name + ")");
        }
    }
}

// The page redraws only the texts it is handed: each text that reads differently, once,
// and nothing it could place in a wrong box.
TEST(PageApi, TextChangesHandEachChangedTextOnce)
{
    std::vector<std::string> shown = {"0", "12", "", "A"};
    const std::vector<std::string> now = {"0", "13", "7", "A"};
    EXPECT_EQ(api::text_changes(now, shown), nlohmann::json::parse(R"([[1, "13"], [2, "7"]])"));
    EXPECT_EQ(shown, now);
    EXPECT_EQ(api::text_changes(now, shown), nlohmann::json::array());

    // Other elements than the page's boxes: it has to ask for the whole view.
    std::vector<std::string> fewer = {"0"};
    EXPECT_TRUE(api::text_changes(now, fewer).is_null());
    EXPECT_EQ(fewer, std::vector<std::string>{"0"});
}

// The height set reaches the page once, in metres, by the setup's own rule for feet
// (metres x 10/3), whatever the units token says.
TEST(PageApi, TheHeightSetIsReadFromTheLcdByTheSetupsRule)
{
    struct Case {
        const char* lcd;
        double units;
        double metres;
    };
    const Case cases[] = {
        {"0450", api::metric_units, 450.0},
        {"1500", 0.0, 450.0},
        {"1000", 0.0, 300.0},
        {"2000", 1.0, 600.0},
        {"0300", api::metric_units, 300.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(api::height_set_m(c.lcd, c.units), c.metres, 1e-9) << c.lcd << " " << c.units;
    }
    for (const char* text : {"", "----", "45x"}) {
        EXPECT_TRUE(std::isnan(api::height_set_m(text, api::metric_units))) << text;
    }
}

}  // namespace
