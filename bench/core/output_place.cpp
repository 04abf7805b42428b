#include "bench/core/output_place.h"

#include <filesystem>

namespace tarnwick::bench {

std::string OutputPlace::path_of(const std::string& file) const
{
    if (folder_.empty() || std::filesystem::path(file).is_absolute()) {
        return file;
    }
    return (std::filesystem::path(folder_) / file).string();
}

bool OutputPlace::open(const std::string& file, OutputFile& out, std::string& error) const
{
    if (!folder_.empty()) {
        std::error_code made;
        std::filesystem::create_directories(folder_, made);
        if (made) {
            error = "cannot make the output folder " + shown_name(folder_) + ": " + made.message();
            return false;
        }
    }
    return out.open(path_of(file), error);
}

}  // namespace tarnwick::bench
