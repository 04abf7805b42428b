# The version, from the one place that holds it: the version block of resources/tarnwick.rc.
# Sets TARNWICK_VERSION ("1.2.3"); included by the top-level build before project().
# The block spells the version four times; a release changes all four, and a block whose
# spellings disagree stops the configuration rather than ship two versions.
set(tarnwick_rc "${CMAKE_CURRENT_LIST_DIR}/../resources/tarnwick.rc")
file(STRINGS "${tarnwick_rc}" version_lines REGEX "VERSION|Version")
set(version_spellings "")
foreach(line IN LISTS version_lines)
  if(line MATCHES "^[ \t]*(FILE|PRODUCT)VERSION[ \t]+([0-9]+),([0-9]+),([0-9]+),0[ \t]*$")
    list(APPEND version_spellings "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}")
  elseif(line MATCHES "VALUE \"(File|Product)Version\", \"([0-9]+\\.[0-9]+\\.[0-9]+)\"")
    list(APPEND version_spellings "${CMAKE_MATCH_2}")
  endif()
endforeach()
list(LENGTH version_spellings version_count)
list(REMOVE_DUPLICATES version_spellings)
list(LENGTH version_spellings version_distinct)
if(NOT version_count EQUAL 4 OR NOT version_distinct EQUAL 1)
  message(FATAL_ERROR "resources/tarnwick.rc: the version block should give one version "
                      "MAJOR.MINOR.PATCH four times (FILEVERSION, PRODUCTVERSION, FileVersion, "
                      "ProductVersion); it gives: ${version_spellings}")
endif()
set(TARNWICK_VERSION "${version_spellings}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${tarnwick_rc}")

# Gives TARGET the version and the commit it is built from: TARNWICK_VERSION as a
# definition, TARNWICK_COMMIT from the header "tarnwick_commit.h", brought up to date by
# cmake/build_commit.cmake before every build of the target.
function(tarnwick_add_version target)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}_commit")
  add_custom_target(${target}_commit
    COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT=${folder}/tarnwick_commit.h
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/build_commit.cmake"
    BYPRODUCTS "${folder}/tarnwick_commit.h"
    COMMENT "" VERBATIM)
  add_dependencies(${target} ${target}_commit)
  target_include_directories(${target} PRIVATE "${folder}")
  target_compile_definitions(${target} PRIVATE TARNWICK_VERSION="${TARNWICK_VERSION}")
endfunction()
