// Whether a file another program wrote is a whole PNG picture.
#pragma once

#include <string>

#include "bench/os/output_file.h"

namespace tarnwick::bench {

// Reads `file` from its start: the PNG signature, then chunks whose lengths and CRCs
// hold, the header first, image data, and the end chunk last, with nothing after it.
// False with `reason` set when it is not (empty, cut off, damaged).
bool is_whole_png(const OutputFile& file, std::string& reason);

}  // namespace tarnwick::bench
