# Run by the build when the commit may have moved or a source changed (cmake -P;
# cmake/bench_version.cmake): writes OUTPUT, the source that defines what
# bench/app/version.h declares: VERSION, and the commit the sources are at ("unknown"
# outside a git checkout, "+changes" after it when tracked files differ from it). The
# file is rewritten only when that changes, so a build recompiles nothing for it until
# the next commit.
#   cmake -DSOURCE_DIR=... -DVERSION=... -DOUTPUT=... -P build_commit.cmake
set(commit "unknown")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                  RESULT_VARIABLE status OUTPUT_VARIABLE head ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
    set(commit "${head}")
    # No optional locks: a build must never hold the index lock a git command of the
    # user is waiting for.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env GIT_OPTIONAL_LOCKS=0
                            "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                    RESULT_VARIABLE status OUTPUT_VARIABLE changes ERROR_QUIET)
    if(status EQUAL 0 AND NOT changes STREQUAL "")
      string(APPEND commit "+changes")
    endif()
  endif()
endif()
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "\
// Written by cmake/build_commit.cmake; do not edit.
#include \"bench/app/version.h\"

namespace tarnwick::bench {
const char* const bench_version = \"${VERSION}\";
const char* const bench_commit = \"${commit}\";
}  // namespace tarnwick::bench
")
