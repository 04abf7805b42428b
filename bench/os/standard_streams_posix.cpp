#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "bench/os/output_file_system.h"
#include "bench/os/standard_streams.h"

namespace tarnwick {

namespace {

bool is_open(int descriptor)
{
    return ::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF;
}

bool input_closed = false;

}  // namespace

bool prepare_standard_streams(std::string& error)
{
    if (!is_open(STDOUT_FILENO)) {
        error = std::strerror(EBADF);
        return false;
    }
    for (const int descriptor : {STDIN_FILENO, STDERR_FILENO}) {
        if (!is_open(descriptor)) {
            input_closed = input_closed || descriptor == STDIN_FILENO;
            const int null_device =
                ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (null_device >= 0 && null_device != descriptor) {
                ::dup2(null_device, descriptor);
                ::close(null_device);
            }
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return true;
}

int write_to_stream(std::FILE* stream, const void* bytes, std::size_t size)
{
    if (std::fflush(stream) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return output_file_system::write_all(::fileno(stream), bytes, size);
}

bool standard_input_was_closed()
{
    return input_closed;
}

std::string standard_input_name()
{
    return "/dev/stdin";
}

}  // namespace tarnwick
