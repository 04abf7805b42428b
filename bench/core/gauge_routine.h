// The routines of a gauge's header that the host runs, by name.
#pragma once

namespace tarnwick::bench {

enum class Routine { query, install, initialize, update, generate, draw, kill };

}  // namespace tarnwick::bench
