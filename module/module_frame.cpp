// The module's whole face towards the host: ImportTable, Linkage and the standard
// routines all four gauge headers share.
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

MODULE_EXPORT GAUGESIMPORT ImportTable = {
    {PANELS_IMPORT_ID, nullptr},
    {0, nullptr},
};

MODULE_EXPORT GAUGESLINKAGE Linkage = {
    0x13,
    module_init,
    module_deinit,
    0,
    0,
    0x800,
    {&switch_gauge, &lamp_gauge, &setup_gauge, &display_gauge, nullptr},
};

}  // extern "C"
