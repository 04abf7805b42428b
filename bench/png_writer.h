// Writing a picture as a PNG file through libpng.
#pragma once

#include <string>

#include "bench/image.h"

namespace tarnwick::bench {

enum class PngCompression { best, fast };

// 8-bit RGB, no interlace. False with `error` set when the file cannot be written. Fast
// compression suits files that another tool reads and compresses again.
bool write_png(const std::string& path, const Image& image, std::string& error,
               PngCompression compression = PngCompression::best);

}  // namespace tarnwick::bench
