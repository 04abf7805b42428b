# Gives TARGET the version and the commit it is built from (bench/app/version.h): their
# definitions are in a source that cmake/build_commit.cmake brings up to date when the
# commit may have moved or a source changed (cmake/build_inputs.cmake), never on a build
# with nothing to do. The source is rewritten only when its text changes, so that a
# build recompiles it only for a new commit or the first change after one. (A change to
# a file no build reads, a test or a document, shows as "+changes" from the next build
# that runs it.)
include(${PROJECT_SOURCE_DIR}/cmake/build_inputs.cmake)
function(tarnwick_add_version target)
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.cpp")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.stamp")
  tarnwick_commit_inputs(commit_inputs)
  tarnwick_source_inputs(source_inputs)
  add_custom_command(OUTPUT "${stamp}"
    BYPRODUCTS "${source}"
    COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
            -DOUTPUT=${source} -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/build_commit.cmake"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/build_commit.cmake" ${commit_inputs} ${source_inputs}
    VERBATIM)
  add_custom_target(${target}_version DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_version)
  target_sources(${target} PRIVATE "${source}")
endfunction()
