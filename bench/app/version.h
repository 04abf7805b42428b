// The bench's version (the project's) and the commit it was built from; defined in a
// source the build writes (cmake/build_commit.cmake).
#pragma once

namespace tarnwick::bench {

extern const char* const bench_version;
extern const char* const bench_commit;  // "unknown" outside a git checkout

}  // namespace tarnwick::bench
