// Running an outside program and making scratch folders, for the bench's media options.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// Where the program `name` would be run from (searched on PATH), or empty.
std::optional<std::string> find_program(const std::string& name);

// Runs the program with `arguments` (the first is the program), its output thrown away,
// and waits for it. Its exit status, or empty if it could not be started or was killed.
std::optional<int> run_program(const std::vector<std::string>& arguments);

// A new, empty folder of this process's own under the system's temporary folder, or empty.
std::optional<std::string> make_scratch_directory();

}  // namespace tarnwick
