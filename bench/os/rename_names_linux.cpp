#include <fcntl.h>
#include <stdio.h>

#include "bench/os/rename_names.h"

namespace tarnwick {

int exchange_names(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);
}

int rename_without_replacing(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

}  // namespace tarnwick
