# The shipped module's rooms, platform/ <- module/ <- launch/ <- gauges/: each an object
# library that links the room below it, all compiled as the module is (no exceptions, no
# RTTI, hidden symbols), and linked together into tarnwick (gauges/CMakeLists.txt).

# The shipped module has no C library to call, so no g++ build of it turns the few short
# fill and copy loops into calls of memset and memcpy: the native build benchmarks the
# code that ships. (The clang build is the sanitizers' and keeps its own ways.)
set(TARNWICK_MODULE_FLAGS -fno-exceptions -fno-rtti -fno-threadsafe-statics
  $<$<CXX_COMPILER_ID:GNU>:-fno-tree-loop-distribute-patterns>)
add_library(tarnwick_module_code INTERFACE)
target_compile_options(tarnwick_module_code INTERFACE ${TARNWICK_MODULE_FLAGS})
target_link_libraries(tarnwick_module_code INTERFACE tarnwick_settings)

# tarnwick_module_room(TARGET [SOURCES file...] [BELOW room_target...])
function(tarnwick_module_room target)
  cmake_parse_arguments(PARSE_ARGV 1 room "" "" "SOURCES;BELOW")
  add_library(${target} OBJECT ${room_SOURCES})
  target_link_libraries(${target} PUBLIC tarnwick_module_code ${room_BELOW})
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

add_subdirectory(platform)
add_subdirectory(module)
add_subdirectory(launch)
add_subdirectory(gauges)
