// The host services as the module calls them: through the panel-services pointer the
// host wrote into ImportTable, untested, and with no result looked at.
#pragma once

#include "module/host_interface.h"

extern "C" GAUGESIMPORT ImportTable;

inline PANELS* panel_services()
{
    return ImportTable.panels;
}

// Refreshes the record and takes its value.
inline double read_var(MODULE_VAR& var)
{
    panel_services()->lookup_var(&var);
    return var.var_value;
}

inline void send_event(uint32_t event_id, int32_t value = 0)
{
    panel_services()->trigger_key_event(event_id, value);
}
