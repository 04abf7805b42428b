#include <cerrno>

#include "bench/os/rename_names.h"

// The web build's file systems (node's through emscripten, or memory) cannot exchange
// two names: an output file replaces its target for good there.
namespace tarnwick {

int exchange_names(const char*, const char*)
{
    errno = ENOSYS;
    return -1;
}

int rename_without_replacing(const char*, const char*)
{
    errno = ENOSYS;
    return -1;
}

}  // namespace tarnwick
