// How the bench speaks on standard error: every line it writes there goes through
// `report`, this layer's own lines too.
#pragma once

#include <ostream>
#include <string_view>

namespace tarnwick::bench {

// One message line on `out`: "tarnwick-bench: TEXT".
inline void report(std::ostream& out, std::string_view text)
{
    out << "tarnwick-bench: " << text << '\n';
}

}  // namespace tarnwick::bench
