# The Windows bench: the bench's own sources with the Windows platform layer, and the
# bench's FSSound.dll beside it, which the module's imports reach. Included by the
# top-level build on WIN32 (the 64-bit Windows leg run under wine).
# The sources of bench/CMakeLists.txt's tarnwick_bench_core, less its POSIX platform layer.
set(bench_sources)
foreach(name IN ITEMS core/commands core/host core/module_records core/loader core/output_place core/script core/script_file
                      core/session core/sound_library core/trace core/wall_clock core/wave model/flight_model
                      model/flight_link model/timeline model/timeline_files model/timeline_plot_none
                      media/media_recorder_none)
  list(APPEND bench_sources ${PROJECT_SOURCE_DIR}/bench/${name}.cpp)
endforeach()

add_executable(tarnwick-bench
  ${bench_sources}
  ${PROJECT_SOURCE_DIR}/bench/core/main.cpp
  ${PROJECT_SOURCE_DIR}/bench/os/dynamic_module_win32.cpp
  ${PROJECT_SOURCE_DIR}/bench/os/float_text_charconv.cpp
  ${PROJECT_SOURCE_DIR}/bench/os/module_resources_win32.cpp
  ${PROJECT_SOURCE_DIR}/bench/os/output_file.cpp
  ${PROJECT_SOURCE_DIR}/bench/os/output_file_win32.cpp
  ${PROJECT_SOURCE_DIR}/bench/os/standard_streams_win32.cpp
  ${PROJECT_SOURCE_DIR}/bench/os/time_zone_win32.cpp
  ${PROJECT_SOURCE_DIR}/bench/os/module_preparation_win32.cpp
  ${PROJECT_SOURCE_DIR}/bench/os/module_imports_win32.cpp)
target_link_libraries(tarnwick-bench PRIVATE tarnwick_settings)
include(${PROJECT_SOURCE_DIR}/cmake/cli11.cmake)
tarnwick_use_host_cli11(tarnwick-bench)
# A console program that needs no DLL of the compiler's.
target_link_options(tarnwick-bench PRIVATE -static -static-libgcc -static-libstdc++)
set_target_properties(tarnwick-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
add_dependencies(tarnwick-bench tarnwick fssound_bench)

add_library(fssound_bench SHARED ${PROJECT_SOURCE_DIR}/bench/os/fssound_bench_win32.cpp)
target_link_libraries(fssound_bench PRIVATE tarnwick_settings)
target_link_options(fssound_bench PRIVATE -static -static-libgcc ${PROJECT_SOURCE_DIR}/bench/os/fssound_bench.def)
# The definition file names the operations undecorated; at 32 bits they are stdcall.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_link_options(fssound_bench PRIVATE LINKER:--enable-stdcall-fixup)
endif()
set_target_properties(fssound_bench PROPERTIES
  OUTPUT_NAME FSSound
  PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
  LINK_DEPENDS ${PROJECT_SOURCE_DIR}/bench/os/fssound_bench.def)
