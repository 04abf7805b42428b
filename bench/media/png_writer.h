// Writing a picture as a PNG file through libpng.
#pragma once

#include <string>

#include "bench/media/image.h"
#include "bench/os/output_file.h"

namespace tarnwick::bench {

// 8-bit RGB, no interlace, into `file` (opened, not committed). False with `error` set
// when the picture cannot be encoded or written.
bool write_png(OutputFile& file, const Image& image, std::string& error);

// The same into a file at `path`, which is replaced only when the whole picture is written.
bool write_png(const std::string& path, const Image& image, std::string& error);

}  // namespace tarnwick::bench
