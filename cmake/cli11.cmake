# CLI11 for a cross build (the Windows and web benches): it is header-only and the same
# for every target, so the build machine's copy (Debian's libcli11-dev) serves. Only its
# own folder goes on the include path: the rest of /usr/include would shadow the cross
# compiler's C library headers; a link in the build tree holds just that folder.
function(tarnwick_use_host_headers target probe folder package)
  string(MAKE_C_IDENTIFIER "TARNWICK_${folder}_INCLUDE" found)
  find_path(${found} ${probe} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ${found})
    message(FATAL_ERROR "${probe} not found in /usr/include (Debian package ${package})")
  endif()
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/${folder}-include)
  file(CREATE_LINK ${${found}}/${folder} ${PROJECT_BINARY_DIR}/${folder}-include/${folder} SYMBOLIC)
  target_include_directories(${target} SYSTEM PRIVATE ${PROJECT_BINARY_DIR}/${folder}-include)
endfunction()

function(tarnwick_use_host_cli11 target)
  tarnwick_use_host_headers(${target} CLI/CLI.hpp CLI libcli11-dev)
endfunction()

# nlohmann's JSON (Debian's nlohmann-json3-dev), header-only too, for the page's host.
function(tarnwick_use_host_json target)
  tarnwick_use_host_headers(${target} nlohmann/json.hpp nlohmann nlohmann-json3-dev)
endfunction()
