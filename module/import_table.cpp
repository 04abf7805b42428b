// The record through which the host hands the module its services.
#include "module/host_services.h"

extern "C" {

// The host writes its service table into .panels before it calls anything.
MODULE_EXPORT constinit GAUGESIMPORT ImportTable = {
    .panels_id = PANELS_IMPORT_ID,
    .panels = nullptr,
    .end_id = 0,
    .end = nullptr,
};

}  // extern "C"
