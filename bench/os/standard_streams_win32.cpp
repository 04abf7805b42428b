#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bench/os/output_file_system.h"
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
int write_to_stream(std::FILE* stream, const void* bytes, std::size_t size)
{
    if (std::fflush(stream) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return output_file_system::write_all(_fileno(stream), bytes, size);
}

bool standard_input_was_closed()
{
    return false;
}

std::string standard_input_name()
{
    return {};
}

// Windows has no SIGPIPE: the caller's quiet exit is all there is.
void end_as_filter() {}

}  // namespace tarnwick
