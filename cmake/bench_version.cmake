# Gives TARGET the version and the commit it is built from (bench/app/version.h): their
# definitions are in a source that cmake/build_commit.cmake brings up to date before
# every build of the target.
function(tarnwick_add_version target)
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.cpp")
  add_custom_target(${target}_version
    COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
            -DOUTPUT=${source} -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/build_commit.cmake"
    BYPRODUCTS "${source}"
    VERBATIM)
  add_dependencies(${target} ${target}_version)
  target_sources(${target} PRIVATE "${source}")
endfunction()
