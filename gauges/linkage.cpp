// Linkage, the exported record that lists the gauges, and the standard routines all four
// gauge headers share. At the top of the stack: it points at every gauge, and nothing
// below it points back.
#include "gauges/gauges.h"
#include "module/host_services.h"

namespace {

void FSAPI module_init(void) {}
void FSAPI module_deinit(void) {}

// Every routine acts on the "switch" background, whichever header it is called through.
ELEMENT_HEADER* first_element(void)
{
    return Linkage.gauge_table[0]->elements_list[0];
}

}  // namespace

void FSAPI gauge_query(void)
{
    panel_services()->element_list_query(first_element());
}

void FSAPI gauge_install(int32_t value)
{
    panel_services()->element_list_install(first_element(), value);
}

void FSAPI gauge_initialize(void)
{
    panel_services()->element_list_initialize(first_element());
}

void FSAPI gauge_update(void)
{
    panel_services()->element_list_update(first_element());
}

void FSAPI gauge_generate(int32_t value)
{
    panel_services()->element_list_generate(first_element(), value);
}

void FSAPI gauge_draw(void)
{
    panel_services()->element_list_plot(first_element());
}

void FSAPI gauge_kill(void)
{
    panel_services()->element_list_kill(first_element());
}

extern "C" {

MODULE_EXPORT constinit GAUGESLINKAGE Linkage = {
    .module_id = 0x13,
    .module_init = module_init,
    .module_deinit = module_deinit,
    .flags = 0,
    .module_priority = 0,
    .module_version = 0x800,
    .gauge_table = {&switch_gauge, &lamp_gauge, &setup_gauge, &display_gauge, nullptr},
};

}  // extern "C"
