// The system copies the bytes to the bench and says when it could not: it reads where
// the bench itself would fault, and faults nowhere.
#include <sys/uio.h>
#include <unistd.h>

#include <cstdint>

#include "bench/os/readable_memory.h"

namespace tarnwick {

bool readable(const void* address, std::size_t size)
{
    if (address == nullptr) {
        return false;
    }
    char buffer[256];
    const auto* at = static_cast<const char*>(address);
    while (size > 0) {
        const std::size_t piece = size < sizeof buffer ? size : sizeof buffer;
        iovec local{buffer, piece};
        iovec remote{const_cast<char*>(at), piece};
        if (::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) !=
            static_cast<ssize_t>(piece)) {
            return false;
        }
        at += piece;
        size -= piece;
    }
    return true;
}

}  // namespace tarnwick
