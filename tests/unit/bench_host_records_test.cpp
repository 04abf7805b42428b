// The bench towards the module's records: it writes the host's fields, never lets a
// change to the module's own fields or a record too small for the host pass, refuses
// element kinds it does not run, and stops at a call of a service it does not serve.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bench/core/host.h"
#include "bench/core/panel_services.h"
#include "tests/unit/bench_host.h"

namespace tarnwick::bench {
namespace {

// What the icon's callback does to its own record; most callbacks leave it alone.
void (*icon_side_effect)(ELEMENT_ICON*) = nullptr;

double FSAPI icon_callback(ELEMENT_ICON* icon)
{
    if (icon_side_effect != nullptr) {
        icon_side_effect(icon);
    }
    return 1.0;
}

double FSAPI text_callback(ELEMENT_STRING* text)
{
    std::strcpy(text->string, "ok");
    return 0.0;
}

struct Gauge {
    ELEMENT_ICON icon{
        .header = {.element_type = ELEMENT_TYPE_ICON, .resource_id = 7, .position = {3, 4}},
        .source_var = {.id = 1},
        .num_icons = 2,
        .update_cb = icon_callback};
    ELEMENT_STRING text{.header = {.element_type = ELEMENT_TYPE_STRING, .resource_id = -1},
                        .source_var = {{.id = 1}},
                        .font_name = "Face",
                        .max_string_length = 4,
                        .update_cb = text_callback};
    ELEMENT_HEADER* children[3] = {&icon.header, &text.header, nullptr};
    ELEMENT_STATIC_IMAGE background{
        .header = {.element_type = ELEMENT_TYPE_STATIC_IMAGE, .next_element = children}};
    ELEMENT_HEADER* list[2] = {&background.header, nullptr};
    MOUSERECT mouse[3] = {{.rect_type = MOUSE_RECT_PARENT},
                          {.rect_type = MOUSE_RECT_END_PARENT},
                          {.rect_type = MOUSE_RECT_EOL}};
    GAUGEHDR header{.gauge_header_version = 800,
                    .gauge_name = "test",
                    .elements_list = list,
                    .mouse_rect = mouse};

    Gauge()
    {
        for (ELEMENT_HEADER* element : {&icon.header, &text.header, &background.header}) {
            element->gauge_header = &header;
        }
    }
};

using Bench = BenchHost;

TEST(BenchHostRecords, WritesTheHostsFieldsAndLeavesTheModulesAlone)
{
    icon_side_effect = nullptr;
    Gauge gauge;
    BenchHost bench;
    bench.host.install(&gauge.header);
    bench.host.frame();
    bench.host.frame();
    EXPECT_EQ(bench.out.str(),
              "icon test 1\ntext test 1 \"ok\" 0\nicon test 1\ntext test 1 \"ok\" 0\n");

    EXPECT_STREQ(gauge.text.string, "ok");
    EXPECT_EQ(gauge.icon.cur_icon, 1u);
    EXPECT_EQ(gauge.header.flags, host_stamp(2));
    EXPECT_EQ(gauge.text.save_global_seq, host_stamp(2));
    EXPECT_EQ(gauge.background.save_buffer, host_stamp_pointer(2));
    EXPECT_EQ(gauge.mouse[1].api_data, host_stamp_pointer(2));
    EXPECT_EQ(gauge.text.header.previous_element, &gauge.icon.header);
    // the module's own fields are as the module made them
    EXPECT_EQ(gauge.icon.header.position.x, 3);
    EXPECT_EQ(gauge.icon.num_icons, 2u);
    EXPECT_EQ(gauge.text.max_string_length, 4);
    EXPECT_STREQ(gauge.text.font_name, "Face");
    EXPECT_EQ(gauge.header.elements_list, gauge.list);
    EXPECT_EQ(gauge.header.mouse_rect, gauge.mouse);
}

// What a gauge reads of the host: a variable's value through var_ptr, the header's
// parameters.
double FSAPI value_through_pointer(ELEMENT_ICON* icon)
{
    const MODULE_VAR& var = icon->source_var;
    return var.var_type == host_var_type_double ? *static_cast<const double*>(var.var_ptr) : -1.0;
}

double FSAPI parameters_text(ELEMENT_STRING* text)
{
    const char* parameters = text->header.gauge_header->parameters;
    std::strncpy(text->string, parameters, text->max_string_length);
    text->string[text->max_string_length] = '\0';
    return static_cast<double>(std::strlen(parameters));
}

TEST(BenchHostRecords, AGaugeReadsVariablesThroughTheirPointersAndItsParameters)
{
    Gauge gauge;
    gauge.icon.update_cb = value_through_pointer;
    gauge.text.update_cb = parameters_text;
    BenchHost bench;
    bench.host.set_var(1, 42.5);
    bench.host.install(&gauge.header);
    bench.host.frame();
    bench.host.set_var(1, 7.0);
    bench.host.set_parameters(&gauge.header, "ab c");
    bench.host.frame();
    EXPECT_EQ(bench.out.str(),
              "icon test 42.5\ntext test 1 \"\" 0\nicon test 7\ntext test 1 \"ab c\" 4\n");
}

TEST(BenchHostRecords, AModuleThatChangesItsOwnFieldsStopsTheRun)
{
    const struct {
        const char* what;
        void (*change)(ELEMENT_ICON*);
        const char* record;
        // The byte as the host's published layout has it, whatever this build's layout.
        const char* byte;
    } cases[] = {
        {"its own resource", [](ELEMENT_ICON* icon) { icon->header.resource_id += 1; },
         "\"test\" element 2", " changed at byte 4 "},
        {"its picture count", [](ELEMENT_ICON* icon) { icon->num_icons = 3; }, "\"test\" element 2",
         " changed at byte 112 "},
        {"a neighbour's font",
         [](ELEMENT_ICON* icon) {
             reinterpret_cast<ELEMENT_STRING*>(
                 icon->header.gauge_header->elements_list[0]->next_element[1])
                 ->font_name[0] = 'X';
         },
         "\"test\" element 3", " changed at byte 248 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Gauge gauge;
        BenchHost bench;
        bench.host.install(&gauge.header);
        icon_side_effect = c.change;
        try {
            bench.host.frame();
            ADD_FAILURE() << "no RecordError";
        } catch (const RecordError& error) {
            EXPECT_NE(std::string(error.what()).find(c.record), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.byte), std::string::npos) << error.what();
        }
        icon_side_effect = nullptr;
    }
}

TEST(BenchHostRecords, AGaugeMayMoveHideAndRecolourItsElements)
{
    const struct {
        const char* what;
        void (*change)(ELEMENT_ICON*);
    } cases[] = {
        {"its position",
         [](ELEMENT_ICON* icon) {
             icon->header.position.x += 1;
         }},
        {"its hide flags",
         [](ELEMENT_ICON* icon) {
             icon->header.image_flags ^= 0x1000;
         }},
        {"its neighbour's colours",
         [](ELEMENT_ICON* icon) {
             auto* text = reinterpret_cast<ELEMENT_STRING*>(
                 icon->header.gauge_header->elements_list[0]->next_element[1]);
             text->fg_color = 0xFF0000;
             text->bg_color = 0x00FF00;
             text->hilite_color = 0x0000FF;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Gauge gauge;
        BenchHost bench;
        bench.host.install(&gauge.header);
        icon_side_effect = c.change;
        EXPECT_NO_THROW(bench.host.frame());
        EXPECT_NO_THROW(bench.host.frame());
        icon_side_effect = nullptr;
    }
}

TEST(BenchHostRecords, WhatTheBenchPassesOverIsToldOnceForEachRecord)
{
    Gauge gauge;
    gauge.icon.update_cb = nullptr;
    MOUSERECT mouse[4] = {{.rect_type = MOUSE_RECT_PARENT},
                          {.rect_type = MOUSE_RECT_CHILD,
                           .relative_box = {0, 0, 10, 10},
                           .mouse_flags = MOUSE_LEFTSINGLE,
                           .event_id = 65580},
                          {.rect_type = MOUSE_RECT_END_PARENT},
                          {.rect_type = MOUSE_RECT_EOL}};
    gauge.header.mouse_rect = mouse;
    BenchHost bench;
    std::vector<std::string> warnings;
    bench.host.on_warn([&](const std::string& text) { warnings.push_back(text); });
    bench.host.install(&gauge.header);
    bench.host.install(&gauge.header);
    bench.host.frame();
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "the gauge 'test': its element 2 is an icon with no update callback: the "
                  "bench never changes its picture, and no icon line tells of it",
                  "the gauge 'test': its mouse area 2 sends the key event 65580 without a "
                  "mouse function: the bench calls only mouse functions, and a click there "
                  "does nothing"}));
    EXPECT_EQ(bench.out.str(), "text test 1 \"ok\" 0\ntext test 1 \"ok\" 0\n");
}

TEST(BenchHostRecords, ARecordTooSmallForTheHostsFieldsIsRefused)
{
    // Two text records laid out as a module would that declared them shorter than the
    // host reads them: the second starts inside the first's host fields.
    alignas(8) static std::byte memory[2 * sizeof(ELEMENT_STRING)];
    auto* first = new (memory) ELEMENT_STRING{.header = {.element_type = ELEMENT_TYPE_STRING}};
    auto* second =
        new (memory + 160) ELEMENT_STRING{.header = {.element_type = ELEMENT_TYPE_STRING}};
    ELEMENT_HEADER* children[3] = {&first->header, &second->header, nullptr};
    Gauge gauge;
    gauge.background.header.next_element = children;
    BenchHost bench;
    try {
        bench.host.install(&gauge.header);
        ADD_FAILURE() << "no RecordError";
    } catch (const RecordError& error) {
        EXPECT_NE(std::string(error.what()).find("overlap"), std::string::npos) << error.what();
    }
}

TEST(BenchHostRecords, EveryUnservedSlotIsTracedAndStopsTheRunByItsPublishedName)
{
    const PANELS* services = Host::services();
    const struct {
        PANEL_SERVICE slot;
        uint32_t offset;
        const char* name;
    } cases[] = {
        {services->module_init, 4, "module_init"},
        {services->unused_services[0], 24, "reserved1"},
        {services->unused_services[5], 44, "is_panel_window_visible_ident"},
        {services->unused_services[17], 92, "reserved17"},
        {services->mouse_list_install, 128, "mouse_list_install"},
        {services->panel_window_toggle, 140, "panel_window_toggle"},
        {services->register_var_by_name, 148, "register_var_by_name"},
        {services->initialize_var_by_name, 156, "initialize_var_by_name"},
        {services->later_services[0], 164, "unregister_var_by_name"},
        {services->later_services[10], 204, "check_named_variable"},
        {services->later_services[38], 316, "send_key_event"},
        {services->later_services[44], 340, "is_master"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BenchHost bench;
        // A stop handler that returns (a real one ends the process) still leaves the trap
        // by a Failure, never by returning.
        std::string stopped;
        bench.host.on_stop([&](const std::string& what) { stopped = what; });
        const std::string expected = std::string("the module called the host service ") + c.name +
                                     " (offset " + std::to_string(c.offset) +
                                     "), which the bench does not serve";
        try {
            c.slot();
            ADD_FAILURE() << "the trap returned";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), expected);
        }
        EXPECT_EQ(stopped, expected);
        EXPECT_EQ(bench.out.str(), "unexpected service " + std::to_string(c.offset) + "\n");
    }
    EXPECT_EQ(panel_service_name(160), "lookup_var");
    EXPECT_EQ(panel_service_name(344), "");
}

TEST(BenchHostRecords, AnElementKindTheBenchDoesNotRunIsRefusedBeforeTheModuleHearsOfIt)
{
    ELEMENT_HEADER other{.element_type = ELEMENT_TYPE_NEEDLE};
    ELEMENT_HEADER* below_text[2] = {&other, nullptr};
    const struct {
        uint32_t type;
        int where;  // 0: the first element, 1: in the background's list, 2: below the text
        const char* message;
    } cases[] = {
        {ELEMENT_TYPE_NEEDLE, 1,
         "the gauge 'test' has a needle element, element 3 of its tree, number 2 in the next "
         "list of element 1 (the bench runs static images, icons and strings)"},
        {ELEMENT_TYPE_SPRITE, 0,
         "the gauge 'test' has a sprite element, element 1 of its tree, its first element (the "
         "bench runs static images, icons and strings)"},
        {9, 2,
         "the gauge 'test' has an element of type 9, element 4 of its tree, number 1 in the "
         "next list of element 3 (the bench runs static images, icons and strings)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Gauge gauge;
        other.gauge_header = &gauge.header;
        other.element_type = c.type;
        ELEMENT_HEADER* children[3] = {&gauge.icon.header, &other, nullptr};
        ELEMENT_HEADER* first[1] = {&other};
        if (c.where == 0) {
            gauge.header.elements_list = first;
        } else if (c.where == 1) {
            gauge.background.header.next_element = children;
        } else {
            gauge.text.header.next_element = below_text;
        }
        BenchHost bench;
        // Counts the calls of the gauge callback: there must be none.
        gauge.header.gauge_callback = [](GAUGEHDR* header, int32_t, uintptr_t) {
            ++header->user_data;
        };
        try {
            bench.host.install(&gauge.header);
            ADD_FAILURE() << "installed";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), std::string(c.message));
        }
        EXPECT_EQ(gauge.header.user_data, 0u);
        EXPECT_FALSE(bench.host.on_panel(&gauge.header));
    }
}

TEST(BenchHostRecords, ATreeLargerThanTheBenchWalksIsRefusedNotRunWithHoles)
{
    // Static images in a flat list below the first, or in a chain each below the one
    // before; the last element a needle, which the bench would refuse had it seen it.
    constexpr std::size_t bound = 4096;
    const struct {
        const char* name;
        std::size_t elements;
        bool chain;
        bool refused;
    } cases[] = {
        {"a needle at element 4097 of a flat list", bound + 1, false, true},
        {"a needle at the bottom of a chain 5000 deep", 5000, true, true},
        {"a chain as deep as the bound, all static images", bound, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GAUGEHDR header{.gauge_header_version = 800, .gauge_name = "deep"};
        std::vector<ELEMENT_STATIC_IMAGE> images(c.elements);
        // Each element's next list: the next element in a chain, all the others below
        // the first in a flat list.
        std::vector<std::vector<ELEMENT_HEADER*>> lists(c.elements);
        for (std::size_t i = 0; i < c.elements; ++i) {
            images[i].header.gauge_header = &header;
            const bool last = i + 1 == c.elements;
            if (last && c.refused) {
                images[i].header.element_type = ELEMENT_TYPE_NEEDLE;
            }
            if (c.chain && !last) {
                lists[i] = {&images[i + 1].header, nullptr};
            } else if (!c.chain && i == 0) {
                for (std::size_t j = 1; j < c.elements; ++j) {
                    lists[0].push_back(&images[j].header);
                }
                lists[0].push_back(nullptr);
            }
            images[i].header.next_element = lists[i].empty() ? nullptr : lists[i].data();
        }
        ELEMENT_HEADER* first[1] = {&images[0].header};
        header.elements_list = first;
        BenchHost bench;
        if (c.refused) {
            try {
                bench.host.install(&header);
                ADD_FAILURE() << "installed";
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.what(),
                          std::string("the gauge 'deep' has more than 4096 elements "
                                      "in its tree, the most the bench walks "
                                      "(counted depth first)"));
            }
            EXPECT_FALSE(bench.host.on_panel(&header));
        } else {
            bench.host.install(&header);
            const auto tree = element_tree(&header);
            ASSERT_EQ(tree.size(), c.elements);
            EXPECT_EQ(tree.back(), &images.back().header);
        }
    }
}

TEST(BenchHostRecords, TheHeadersElementListIsOnePointerToTheFirstElement)
{
    // What follows the first element's pointer is no part of the list: here a needle.
    Gauge gauge;
    ELEMENT_HEADER stray{.element_type = ELEMENT_TYPE_NEEDLE, .gauge_header = &gauge.header};
    gauge.list[1] = &stray;
    const std::vector<ELEMENT_HEADER*> expected = {&gauge.background.header, &gauge.icon.header,
                                                   &gauge.text.header};
    EXPECT_EQ(element_tree(&gauge.header), expected);
    BenchHost bench;
    bench.host.install(&gauge.header);
    bench.host.frame();
    EXPECT_EQ(bench.out.str(), "icon test 1\ntext test 1 \"ok\" 0\n");
}

}  // namespace
}  // namespace tarnwick::bench
