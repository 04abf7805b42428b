// How the bench speaks on standard error of itself, this layer's own lines too; what a
// script did wrong is told by the session with the script's name and line instead.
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
