# CLI11 for a cross build (the Windows and web benches): it is header-only and the same
# for every target, so the build machine's copy (Debian's libcli11-dev) serves. Only its
# own folder goes on the include path: the rest of /usr/include would shadow the cross
# compiler's C library headers.
function(tarnwick_use_host_cli11 target)
  find_path(TARNWICK_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT TARNWICK_CLI11_INCLUDE)
    message(FATAL_ERROR "CLI11 not found in /usr/include (Debian package libcli11-dev)")
  endif()
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/cli11)
  file(CREATE_LINK ${TARNWICK_CLI11_INCLUDE}/CLI ${PROJECT_BINARY_DIR}/cli11/CLI SYMBOLIC)
  target_include_directories(${target} SYSTEM PRIVATE ${PROJECT_BINARY_DIR}/cli11)
endfunction()

# nlohmann's JSON (Debian's nlohmann-json3-dev), header-only too, for the page's host.
function(tarnwick_use_host_json target)
  find_path(TARNWICK_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT TARNWICK_JSON_INCLUDE)
    message(FATAL_ERROR "nlohmann/json.hpp not found in /usr/include (Debian package nlohmann-json3-dev)")
  endif()
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/json)
  file(CREATE_LINK ${TARNWICK_JSON_INCLUDE}/nlohmann ${PROJECT_BINARY_DIR}/json/nlohmann SYMBOLIC)
  target_include_directories(${target} SYSTEM PRIVATE ${PROJECT_BINARY_DIR}/json)
endfunction()
