#include "platform/process_setup.h"

namespace tarnwick {

// POSIX streams are byte for byte already.
void prepare_process() {}

}  // namespace tarnwick
