# What the web bench adds to bench/CMakeLists.txt, which builds its rooms from the same
# lists as the native bench's (platform `web`, Debian's emscripten through emcmake).
# Beside tarnwick.wasm, the module as a side module (gauges/CMakeLists.txt), come the
# main programs that load it with dlopen as a simulator loads the DLL:
#   tarnwick-bench.js  the bench under node: `tools/web run` (files through node's own)
#   tarnwick-page.js   the page's host: the live panel and the script box (web/)
#   web_frame_benchmark.js  the panel frame timed in WebAssembly (tools/web benchmark)
# and the site. No emscripten port is used: the page draws the panel's texts with the
# browser's canvas, and the native bench's pictures, sound track and timeline picture
# are left out. Included by bench/CMakeLists.txt when EMSCRIPTEN.

set(web_programs tarnwick-bench tarnwick-page web_frame_benchmark)
add_executable(tarnwick-page ${PROJECT_SOURCE_DIR}/bench/web/page.cpp
  ${PROJECT_SOURCE_DIR}/bench/web/page_api.cpp
  # The page draws with the bench's own panel renderer, less the texts, which it draws.
  ${PROJECT_SOURCE_DIR}/bench/media/panel_renderer.cpp ${PROJECT_SOURCE_DIR}/bench/media/image.cpp
  ${PROJECT_SOURCE_DIR}/bench/web/text_renderer_page.cpp)
target_link_libraries(tarnwick-page PRIVATE tarnwick_bench_app)
add_executable(web_frame_benchmark ${PROJECT_SOURCE_DIR}/benchmarks/web_frame_benchmark.cpp)
target_link_libraries(web_frame_benchmark PRIVATE tarnwick_bench_os)

# The bench's rooms throw and catch its two ways of stopping a run: with WebAssembly's own
# exception handling, which node (16 on) and every current browser run, rather than
# emscripten's emulation, which calls out to JavaScript around every call that may throw
# and made the page's start and frames slower.
set(web_exceptions -fwasm-exceptions)
foreach(room IN ITEMS os core model media app)
  target_compile_options(tarnwick_bench_${room} PUBLIC ${web_exceptions})
endforeach()

# What the module takes from the program that loads it: a main program links only what
# it names, so these are named (clang turns the module's few fill loops into memset).
set(web_module_imports _sound_library_load _sound_library_play _sound_library_set_volume
    _sound_library_free _web_utc_now _memset)
list(JOIN web_module_imports "," exported)
foreach(program IN LISTS web_programs)
  target_link_options(${program} PRIVATE ${web_exceptions} -sMAIN_MODULE=2 -sALLOW_MEMORY_GROWTH=1)
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  add_dependencies(${program} tarnwick)
endforeach()
set(tarnwick-bench_exports ,_tarnwick_engine_stopped)
foreach(program IN ITEMS tarnwick-bench web_frame_benchmark)
  target_link_options(${program} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sSINGLE_FILE=1
    "-sEXPORTED_FUNCTIONS=_main,${exported}${${program}_exports}")
endforeach()
# A trap of the engine in a call of the module ends the run as a failed run ends.
target_sources(tarnwick-bench PRIVATE ${PROJECT_SOURCE_DIR}/bench/app/engine_stop_web.cpp)
target_link_options(tarnwick-bench PRIVATE "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/bench/web/engine_stop.js")
set_property(TARGET tarnwick-bench APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/bench/web/engine_stop.js)
# An ES module, for the page and for the script box's worker, which runs scripts in an
# instance of its own.
target_link_options(tarnwick-page PRIVATE -sENVIRONMENT=web,worker -sMODULARIZE=1 -sEXPORT_ES6=1
  -sEXPORT_NAME=createTarnwickPage
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString,FS "-sEXPORTED_FUNCTIONS=_malloc,_free,${exported}")
# emcc's linking runs node with Debian's acorn, which Debian's node does not look for.
foreach(target IN LISTS web_programs ITEMS tarnwick)
  set_target_properties(${target} PROPERTIES CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
endforeach()

# What the bench's rooms import from JavaScript in every web program.
set(os_library ${PROJECT_SOURCE_DIR}/bench/os/output_signals_web.js)
target_link_options(tarnwick_bench_os INTERFACE --js-library ${os_library})
foreach(program IN LISTS web_programs)
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${os_library})
endforeach()
# The bench's side of node: its worker thread's signals (tools/web_run.js), pipes.
set(bench_node ${PROJECT_SOURCE_DIR}/bench/os/node_web.js)
# SHELL: keeps CMake from folding the two --pre-js flags into one.
target_link_options(tarnwick-bench PRIVATE "SHELL:--pre-js ${bench_node}")
set_property(TARGET tarnwick-bench APPEND PROPERTY LINK_DEPENDS ${bench_node})

include(${PROJECT_SOURCE_DIR}/cmake/cli11.cmake)
tarnwick_use_host_cli11(tarnwick-bench)
tarnwick_use_host_json(tarnwick-page)

# The site: the page's static files, the page's program and the module, the font and the
# demo script (one of the script box's examples), in one folder that any web server can
# serve (tools/web serves it, sending the precompressed copies).
find_file(TARNWICK_SEGMENT_FONT DSEG7Classic-BoldItalic.ttf PATHS /usr/share/fonts/truetype/dseg
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  DOC "Seven-segment font for the page's texts (Debian package fonts-dseg)")
if(NOT TARNWICK_SEGMENT_FONT)
  message(FATAL_ERROR "No DSEG7 font (Debian package fonts-dseg): the page's texts need it")
endif()
# Built again only when one of its files changed. A page file added or removed changes
# web/, which configures again and lists it.
file(GLOB_RECURSE page_files ${PROJECT_SOURCE_DIR}/web/*)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web)
set(site ${PROJECT_BINARY_DIR}/site)
# The page's constants as its host gives them, read by the page while the host is still
# on the wire (tools/page_constants.mjs).
find_program(TARNWICK_NODE node REQUIRED DOC "node, which emscripten's own tools run on")
set(page_constants_maker ${PROJECT_SOURCE_DIR}/tools/page_constants.mjs)
set(page_constants ${PROJECT_BINARY_DIR}/generated/page_constants.json)
add_custom_command(OUTPUT ${page_constants}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
  COMMAND ${TARNWICK_NODE} --no-experimental-fetch ${page_constants_maker} $<TARGET_FILE:tarnwick-page> ${page_constants}
  DEPENDS ${page_constants_maker} tarnwick-page
  COMMENT "The page's constants from its host (tools/page_constants.mjs)")
set(site_stamp ${PROJECT_BINARY_DIR}/site.stamp)
set(site_builder ${PROJECT_SOURCE_DIR}/tools/web_site_build.py)
add_custom_command(OUTPUT ${site_stamp}
  COMMAND ${Python3_EXECUTABLE} ${site_builder} ${site} ${PROJECT_SOURCE_DIR}/web ${TARNWICK_SEGMENT_FONT}
          $<TARGET_FILE:tarnwick> $<TARGET_FILE:tarnwick-page> $<TARGET_FILE_DIR:tarnwick-page>/tarnwick-page.wasm
          ${PROJECT_SOURCE_DIR}/examples/demo.tws ${page_constants}
  COMMAND ${CMAKE_COMMAND} -E touch ${site_stamp}
  DEPENDS ${page_files} ${site_builder} ${PROJECT_SOURCE_DIR}/examples/demo.tws ${TARNWICK_SEGMENT_FONT}
          ${page_constants}
          tarnwick tarnwick-page
  COMMENT "The site in ${site}: versioned names, preloads, precompressed copies (tools/web_site_build.py)")
add_custom_target(site ALL DEPENDS ${site_stamp})
