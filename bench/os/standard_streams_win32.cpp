#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bench/os/standard_streams.h"

namespace tarnwick {

bool prepare_standard_streams(std::string& error)
{
    const int descriptor = _fileno(stdout);
    if (descriptor < 0 || _get_osfhandle(descriptor) == -1) {
        error = std::strerror(EBADF);
        return false;
    }
    // Byte for byte, so a trace is the same on every system: "\n" stays "\n", ^Z ends
    // nothing.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(descriptor, _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return true;
}

// A closed standard input fails its first read here.
bool standard_input_was_closed()
{
    return false;
}

std::string standard_input_name()
{
    return {};
}

}  // namespace tarnwick
