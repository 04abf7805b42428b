#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/os/time_zone.h"

namespace tarnwick {

namespace {

constexpr const char* zone_directory = "/usr/share/zoneinfo/";

// Letters, digits and "_+-" in parts separated by single slashes: no absolute
// path, no "." or ".." part, nothing a shell or TZ string would read otherwise.
bool is_zone_name(std::string_view name)
{
    if (name.empty() || name.size() > 128) {
        return false;
    }
    std::size_t part_start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            const std::string_view part = name.substr(part_start, i - part_start);
            if (part.empty() || part == "." || part == "..") {
                return false;
            }
            part_start = i + 1;
            continue;
        }
        const char c = name[i];
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                             (c >= '0' && c <= '9') || c == '_' || c == '+' || c == '-';
        if (!allowed) {
            return false;
        }
    }
    return name[0] != '-' && name[0] != '+';
}

// A compiled zone file starts with "TZif"; this leaves out the tables beside them.
bool is_zone_file(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    char magic[4] = {};
    const bool ok = std::fread(magic, 1, sizeof magic, file) == sizeof magic &&
                    std::memcmp(magic, "TZif", 4) == 0;
    std::fclose(file);
    return ok;
}

}  // namespace

bool time_zone_exists(std::string_view name)
{
    return is_zone_name(name) && is_zone_file(zone_directory + std::string(name));
}

void set_time_zone(std::string_view name)
{
    // The leading ':' makes the C library read the zone file, never a POSIX TZ rule.
    const std::string value = ":" + std::string(name);
    setenv("TZ", value.c_str(), 1);
    tzset();
}

}  // namespace tarnwick
