// In WebAssembly the engine checks the type of every call through a table, so a module
// that calls a service slot with arguments never reaches the bench's trap, which takes
// none: the engine stops the call. bench/web/engine_stop.js hands that stop here, so the
// run still ends as a failed run ends.
#include <emscripten.h>

#include <string>

#include "bench/app/session.h"

extern "C" EMSCRIPTEN_KEEPALIVE void tarnwick_engine_stopped(const char* why)
{
    tarnwick::bench::Session::stop_running(
        std::string("the WebAssembly engine stopped a call of the module (a call through a "
                    "service slot the bench does not serve, or another mistyped or null "
                    "function pointer): ") +
        why);
}
