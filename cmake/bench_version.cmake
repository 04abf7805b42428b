# Gives TARGET the version and the commit it is built from: TARNWICK_VERSION (the
# project's version) as a definition, TARNWICK_COMMIT from the header "tarnwick_commit.h",
# brought up to date by cmake/build_commit.cmake before every build of the target.
function(tarnwick_add_version target)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}_commit")
  add_custom_target(${target}_commit
    COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${folder}/tarnwick_commit.h
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/build_commit.cmake"
    BYPRODUCTS "${folder}/tarnwick_commit.h"
    VERBATIM)
  add_dependencies(${target} ${target}_commit)
  target_include_directories(${target} PRIVATE "${folder}")
  target_compile_definitions(${target} PRIVATE TARNWICK_VERSION="${PROJECT_VERSION}")
endfunction()
