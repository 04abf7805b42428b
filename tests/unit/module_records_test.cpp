// The records the host reads: Linkage, the four headers, their element trees and mouse
// lists, and the standard routines every header shares. Sizes and places are those of
// gauges/geometry.json (gauges/geometry.h), each checked in the field that carries it.
#include <gtest/gtest.h>

#include <string>

#include "gauges/geometry.h"
#include "tests/unit/fake_host.h"

namespace {

TEST(ModuleRecords, LinkageListsTheFourGaugesInOrder)
{
    FakeHost host;
    GAUGESLINKAGE& linkage = host.linkage();
    EXPECT_EQ(linkage.module_id, 0x13u);
    EXPECT_EQ(linkage.module_version, 0x800u);
    EXPECT_EQ(linkage.flags, 0u);
    EXPECT_EQ(linkage.module_priority, 0u);
    ASSERT_NE(linkage.module_init, nullptr);
    ASSERT_NE(linkage.module_deinit, nullptr);
    linkage.module_init();
    linkage.module_deinit();
    const char* names[] = {"switch", "lamp", "setup", "display"};
    for (int g = 0; g < 4; ++g)
        EXPECT_STREQ(linkage.gauge_table[g]->gauge_name, names[g]);
    EXPECT_EQ(linkage.gauge_table[4], nullptr);
    EXPECT_TRUE(host.take().empty());
}

TEST(ModuleRecords, GaugeHeaders)
{
    FakeHost host;
    const struct {
        const char* name;
        uint32_t size_mm;
        int32_t background_id;
        bool has_callback;
    } gauges[] = {
        {"switch", SWITCH_SIZE_X_MM, 0x1000, true},
        {"lamp", LAMP_SIZE_X_MM, 0x1200, false},
        {"setup", SETUP_SIZE_X_MM, 0x1300, false},
        {"display", DISPLAY_SIZE_X_MM, 0x1100, false},
    };
    for (const auto& g : gauges) {
        SCOPED_TRACE(g.name);
        GAUGEHDR& header = host.gauge(g.name);
        EXPECT_EQ(header.gauge_header_version, 800u);
        EXPECT_EQ(header.size_x_mm, g.size_mm);
        EXPECT_EQ(header.gauge_callback != nullptr, g.has_callback);
        ASSERT_NE(header.elements_list[0], nullptr);
        EXPECT_EQ(header.elements_list[1], nullptr);
        ELEMENT_HEADER& background = *header.elements_list[0];
        EXPECT_EQ(background.element_type, static_cast<uint32_t>(ELEMENT_TYPE_STATIC_IMAGE));
        EXPECT_EQ(background.resource_id, g.background_id);
        EXPECT_EQ(background.position.x, 0);
        EXPECT_EQ(background.position.y, 0);
        EXPECT_EQ(background.image_flags, static_cast<uint32_t>(IMAGE_USE_TRANSPARENCY));
        EXPECT_EQ(background.gauge_header, &header);
        for (ELEMENT_HEADER** child = background.next_element; *child; ++child) {
            EXPECT_EQ((*child)->gauge_header, &header);
            EXPECT_EQ((*child)->next_element, nullptr);
        }
        // every header shares the same seven routines
        GAUGEHDR& first = host.gauge(0);
        EXPECT_EQ(header.query_routine, first.query_routine);
        EXPECT_EQ(header.install_routine, first.install_routine);
        EXPECT_EQ(header.initialize_routine, first.initialize_routine);
        EXPECT_EQ(header.update_routine, first.update_routine);
        EXPECT_EQ(header.generate_routine, first.generate_routine);
        EXPECT_EQ(header.draw_routine, first.draw_routine);
        EXPECT_EQ(header.kill_routine, first.kill_routine);
    }
}

TEST(ModuleRecords, IconsSelectTheirPicturesDirectly)
{
    FakeHost host;
    const struct {
        const char* gauge;
        int32_t first_id;
        uint32_t pictures;
        PIXPOINT position;
    } icons[] = {{"switch", 0x1001, 2, SWITCH_LEVER}, {"lamp", 0x1200, 4, LAMP_FACE}};
    for (const auto& i : icons) {
        SCOPED_TRACE(i.gauge);
        ELEMENT_HEADER* element = host.background(i.gauge).next_element[0];
        ASSERT_EQ(element->element_type, static_cast<uint32_t>(ELEMENT_TYPE_ICON));
        auto* icon = reinterpret_cast<ELEMENT_ICON*>(element);
        EXPECT_EQ(icon->header.resource_id, i.first_id);
        EXPECT_EQ(icon->num_icons, i.pictures);
        EXPECT_EQ(icon->header.position.x, i.position.x);
        EXPECT_EQ(icon->header.position.y, i.position.y);
        EXPECT_EQ(icon->header.image_flags,
                  static_cast<uint32_t>(IMAGE_USE_TRANSPARENCY | IMAGE_USE_ERASE));
        EXPECT_EQ(icon->source_var.id, 1u);
        EXPECT_EQ(icon->switch_type, 0);
        EXPECT_EQ(icon->scale, 0.0);
        EXPECT_EQ(icon->offset, 0);
        EXPECT_EQ(host.background(i.gauge).next_element[1], nullptr);
    }
}

TEST(ModuleRecords, StringElements)
{
    FakeHost host;
    struct Expected {
        const char* gauge;
        int index;
        PIXBOX box;
        uint32_t max_length;
        COLORREF fg, bg, hilite;
    };
    std::vector<Expected> strings = {
        {"setup", 0, SETUP_HEIGHT_TEXT, 4, 0x404040, 0xBDBDBD, 0x404040}};
    for (int n = 0; n < DISPLAY_LINES; ++n) {
        PIXBOX line = DISPLAY_FIRST_LINE;
        line.y += DISPLAY_LINE_PITCH * n;
        strings.push_back({"display", n, line, 9, 0, 0xFFFFFF, 0});
    }
    for (const Expected& e : strings) {
        SCOPED_TRACE(std::string(e.gauge) + " " + std::to_string(e.index));
        ELEMENT_HEADER* element = host.background(e.gauge).next_element[e.index];
        ASSERT_EQ(element->element_type, static_cast<uint32_t>(ELEMENT_TYPE_STRING));
        auto* text = reinterpret_cast<ELEMENT_STRING*>(element);
        EXPECT_EQ(text->header.resource_id, -1);
        EXPECT_EQ(text->header.position.x, e.box.x);
        EXPECT_EQ(text->header.position.y, e.box.y);
        EXPECT_EQ(text->header.image_flags, static_cast<uint32_t>(IMAGE_USE_ERASE));
        EXPECT_EQ(text->img_size.x, e.box.width);
        EXPECT_EQ(text->img_size.y, e.box.height);
        EXPECT_EQ(text->max_string_length, e.max_length);
        EXPECT_EQ(text->source_var[0].id, 1u);
        EXPECT_EQ(text->source_var[1].id, 0u);
        EXPECT_EQ(text->source_var[2].id, 0u);
        EXPECT_EQ(text->fg_color, e.fg);
        EXPECT_EQ(text->bg_color, e.bg);
        EXPECT_EQ(text->hilite_color, e.hilite);
        EXPECT_STREQ(text->font_name, "Quartz");
        EXPECT_EQ(text->font_weight, 400);
        EXPECT_EQ(text->font_charset, 1);
        EXPECT_EQ(text->draw_text_flags, 0x25u);
        EXPECT_NE(text->update_cb, nullptr);
    }
    EXPECT_EQ(host.background("setup").next_element[1], nullptr);
    EXPECT_EQ(host.background("display").next_element[DISPLAY_LINES], nullptr);
}

TEST(ModuleRecords, MouseLists)
{
    FakeHost host;
    struct Area {
        uint32_t type;
        PIXBOX box;
        int32_t cursor;
        uint32_t flags;
        bool has_function;
    };
    const Area parent{MOUSE_RECT_PARENT, {0, 0, 0, 0}, -1, 0, false};
    const Area end_parent{MOUSE_RECT_END_PARENT, {0, 0, 0, 0}, -1, 0, false};
    const Area end{MOUSE_RECT_EOL, {0, 0, 0, 0}, -1, 0, false};
    const struct {
        const char* gauge;
        std::vector<Area> areas;
    } lists[] = {
        {"switch",
         {parent,
          {MOUSE_RECT_CHILD, SWITCH_START_AREA, 1, 0x20000000, true},
          {MOUSE_RECT_CHILD, SWITCH_STOP_AREA, 2, 0x20000000, true},
          end_parent,
          end}},
        {"lamp",
         {parent, {MOUSE_RECT_CHILD, LAMP_CLICK_AREA, 5, 0x20000000, true}, end_parent, end}},
        {"setup",
         {parent,
          {MOUSE_RECT_CHILD, SETUP_UP_AREA, 1, 0x20200000, true},
          {MOUSE_RECT_CHILD, SETUP_DOWN_AREA, 2, 0x20200000, true},
          end_parent,
          end}},
        {"display", {parent, end_parent, end}},
    };
    for (const auto& list : lists) {
        MOUSERECT* rects = host.gauge(list.gauge).mouse_rect;
        for (size_t i = 0; i < list.areas.size(); ++i) {
            SCOPED_TRACE(std::string(list.gauge) + " area " + std::to_string(i + 1));
            const Area& a = list.areas[i];
            EXPECT_EQ(rects[i].rect_type, a.type);
            EXPECT_EQ(rects[i].relative_box.x, a.box.x);
            EXPECT_EQ(rects[i].relative_box.y, a.box.y);
            EXPECT_EQ(rects[i].relative_box.width, a.box.width);
            EXPECT_EQ(rects[i].relative_box.height, a.box.height);
            EXPECT_EQ(rects[i].cursor, a.cursor);
            EXPECT_EQ(rects[i].help_id, 0u);
            EXPECT_EQ(rects[i].mouse_flags, a.flags);
            EXPECT_EQ(rects[i].event_id, 0u);
            EXPECT_EQ(rects[i].mouse_function != nullptr, a.has_function);
        }
    }
}

// Whichever header the host calls them through, the routines hand the "switch"
// background to the host's element-list services, values unchanged.
TEST(StandardRoutines, AlwaysForwardTheSwitchBackground)
{
    FakeHost host;
    for (int g = 0; g < 4; ++g) {
        SCOPED_TRACE(host.gauge(g).gauge_name);
        GAUGEHDR& header = host.gauge(g);
        header.query_routine();
        header.install_routine(-7);
        header.initialize_routine();
        header.update_routine();
        header.generate_routine(123456);
        header.draw_routine();
        header.kill_routine();
        EXPECT_EQ(host.take(), (std::vector<std::string>{
                                   "service query switch 1",
                                   "service install switch 1 -7",
                                   "service initialize switch 1",
                                   "service update switch 1",
                                   "service generate switch 1 123456",
                                   "service plot switch 1",
                                   "service kill switch 1",
                               }));
    }
}

}  // namespace
