# The web build (Debian's emscripten, through emcmake): tarnwick.wasm, the module as a
# side module, and two main programs that load it with dlopen as a simulator loads the
# DLL, each with the bench's host core and flight model:
#   tarnwick-bench.js  the bench under node: `tools/web run` (files through node's own)
#   tarnwick-page.js   the page's host: the live panel and the script box (web/)
# No emscripten port is used: the page draws the panel's texts with the browser's canvas,
# and the pictures, sound track and timeline picture of the native bench are left out.

# emcc's linking runs node with Debian's acorn, which Debian's node does not look for.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# Every object of a program that loads side modules is position-independent.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
target_compile_options(tarnwick_settings INTERFACE -fPIC)

set(web_bench_sources)
foreach(name IN ITEMS core/commands core/host core/module_records core/loader core/output_place core/script
                      core/script_file core/session core/sound_library core/trace core/wall_clock core/wave
                      model/flight_model model/flight_link model/timeline model/timeline_files
                      model/timeline_plot_none media/media_recorder_none
                      os/dynamic_module_dl os/dynamic_module_web os/module_resources_web os/resource_directory
                      os/output_file os/output_file_posix os/standard_streams_posix os/time_zone_posix
                      os/float_text_c_library os/module_imports_by_name os/module_imports_web)
  list(APPEND web_bench_sources ${PROJECT_SOURCE_DIR}/bench/${name}.cpp)
endforeach()

add_library(tarnwick_web_core STATIC ${web_bench_sources})
target_link_libraries(tarnwick_web_core PUBLIC tarnwick_settings)
target_compile_options(tarnwick_web_core PUBLIC -fexceptions)

# What the module takes from the program that loads it: a main program links only what
# it names, so these are named (clang turns the module's few fill loops into memset).
set(web_module_imports _sound_library_load _sound_library_play _sound_library_set_volume
    _sound_library_free _web_utc_now _memset)
set(web_link_options -fexceptions -sMAIN_MODULE=2 -sALLOW_MEMORY_GROWTH=1)

include(${PROJECT_SOURCE_DIR}/cmake/cli11.cmake)
add_executable(tarnwick-bench ${PROJECT_SOURCE_DIR}/bench/core/main.cpp)
tarnwick_use_host_cli11(tarnwick-bench)
target_link_libraries(tarnwick-bench PRIVATE tarnwick_web_core)
list(JOIN web_module_imports "," exported)
target_link_options(tarnwick-bench PRIVATE ${web_link_options} -sNODERAWFS=1 -sENVIRONMENT=node
  -sEXIT_RUNTIME=1 -sSINGLE_FILE=1 "-sEXPORTED_FUNCTIONS=_main,${exported}")
set_target_properties(tarnwick-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
add_dependencies(tarnwick-bench tarnwick)
set_source_files_properties(${PROJECT_SOURCE_DIR}/bench/media/media_recorder_none.cpp PROPERTIES
  COMPILE_DEFINITIONS "TARNWICK_MEDIA_LEFT_OUT=\"the web build has no PNG, font or sound-file library\"")

# The page's host: the same core, driven by the page (web/) through the page_ functions.
# It draws the panel with the bench's own renderer, less the texts, which the page draws.
add_executable(tarnwick-page ${PROJECT_SOURCE_DIR}/bench/web/page.cpp
  ${PROJECT_SOURCE_DIR}/bench/media/panel_renderer.cpp ${PROJECT_SOURCE_DIR}/bench/media/image.cpp
  ${PROJECT_SOURCE_DIR}/bench/web/text_renderer_page.cpp)
target_link_libraries(tarnwick-page PRIVATE tarnwick_web_core)
target_link_options(tarnwick-page PRIVATE ${web_link_options} -sENVIRONMENT=web -sMODULARIZE=1
  -sEXPORT_NAME=createTarnwickPage -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString,FS
  "-sEXPORTED_FUNCTIONS=_malloc,_free,${exported}")
set_target_properties(tarnwick-page PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
add_dependencies(tarnwick-page tarnwick)

# The site: the page's static files, the two programs' files and the font, in one folder
# that any web server can serve (tools/web serves it).
find_file(TARNWICK_SEGMENT_FONT DSEG7Classic-BoldItalic.ttf PATHS /usr/share/fonts/truetype/dseg
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  DOC "Seven-segment font for the page's texts (Debian package fonts-dseg)")
if(NOT TARNWICK_SEGMENT_FONT)
  message(FATAL_ERROR "No DSEG7 font (Debian package fonts-dseg): the page's texts need it")
endif()
file(GLOB page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*)
set(site ${PROJECT_BINARY_DIR}/site)
add_custom_target(site ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${site}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${site}
  COMMAND ${CMAKE_COMMAND} -E copy ${page_files} ${TARNWICK_SEGMENT_FONT} $<TARGET_FILE:tarnwick>
          $<TARGET_FILE:tarnwick-page> $<TARGET_FILE_DIR:tarnwick-page>/tarnwick-page.wasm ${site}
  DEPENDS ${page_files}
  COMMENT "The site in ${site}")
add_dependencies(site tarnwick tarnwick-page)

# The panel frame timed in WebAssembly under node, beside the native Google Benchmark
# (tools/web benchmark); not part of the site.
add_executable(web_frame_benchmark ${PROJECT_SOURCE_DIR}/benchmarks/web_frame_benchmark.cpp)
target_link_libraries(web_frame_benchmark PRIVATE tarnwick_web_core)
target_link_options(web_frame_benchmark PRIVATE ${web_link_options} -sNODERAWFS=1 -sENVIRONMENT=node
  -sEXIT_RUNTIME=1 -sSINGLE_FILE=1 "-sEXPORTED_FUNCTIONS=_main,${exported}")
set_target_properties(web_frame_benchmark PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
add_dependencies(web_frame_benchmark tarnwick)
