#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/standard_streams.h"

namespace tarnwick {

bool prepare_standard_streams(std::string& error)
{
    const int descriptor = _fileno(stdout);
    if (descriptor < 0 || _get_osfhandle(descriptor) == -1) {
        error = std::strerror(EBADF);
        return false;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return true;
}

}  // namespace tarnwick
