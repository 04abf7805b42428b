// The bench towards the module's records: it writes the host's fields, never lets a
// change to the module's own fields or a record too small for the host pass, and traces
// a call to any service the module has no business calling.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "bench/core/host.h"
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
    Bench bench;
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

TEST(BenchHostRecords, AModuleThatChangesItsOwnFieldsStopsTheRun)
{
    const struct {
        const char* what;
        void (*change)(ELEMENT_ICON*);
        const char* record;
    } cases[] = {
        {"its own position", [](ELEMENT_ICON* icon) { icon->header.position.x += 1; },
         "\"test\" element 2"},
        {"its picture count", [](ELEMENT_ICON* icon) { icon->num_icons = 3; },
         "\"test\" element 2"},
        {"a neighbour's font",
         [](ELEMENT_ICON* icon) {
             reinterpret_cast<ELEMENT_STRING*>(
                 icon->header.gauge_header->elements_list[0]->next_element[1])
                 ->font_name[0] = 'X';
         },
         "\"test\" element 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Gauge gauge;
        Bench bench;
        bench.host.install(&gauge.header);
        icon_side_effect = c.change;
        try {
            bench.host.frame();
            ADD_FAILURE() << "no RecordError";
        } catch (const RecordError& error) {
            EXPECT_NE(std::string(error.what()).find(c.record), std::string::npos) << error.what();
        }
        icon_side_effect = nullptr;
    }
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
    Bench bench;
    try {
        bench.host.install(&gauge.header);
        ADD_FAILURE() << "no RecordError";
    } catch (const RecordError& error) {
        EXPECT_NE(std::string(error.what()).find("overlap"), std::string::npos) << error.what();
    }
}

TEST(BenchHostRecords, EveryServiceTheModuleMustNotCallIsTracedWithItsOffset)
{
    Bench bench;
    PANELS* services = Host::services();
    services->module_init();
    services->unused_services[0]();
    services->unused_services[17]();
    services->mouse_list_install();
    services->panel_window_toggle();
    services->initialize_var_by_name();
    EXPECT_EQ(bench.out.str(),
              "unexpected service 4\nunexpected service 24\nunexpected service 92\nunexpected "
              "service 128\n"
              "unexpected service 140\nunexpected service 156\n");
}

}  // namespace
}  // namespace tarnwick::bench
