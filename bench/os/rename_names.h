// The two renames an output file is put in place with where the system has them: both
// give 0, or -1 with errno set (ENOSYS where the system has neither).
#pragma once

namespace tarnwick {

// `from` and `to` exchange their names at once; both must exist.
int exchange_names(const char* from, const char* to);
// `from` takes the name `to`, which must not exist.
int rename_without_replacing(const char* from, const char* to);

}  // namespace tarnwick
