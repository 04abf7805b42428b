# What the Windows bench adds to bench/CMakeLists.txt, which builds its rooms from the
# same lists as the native bench's: CLI11 from the build machine, a self-contained
# program, and the bench's FSSound.dll beside it, which the module's imports reach.
# Included by bench/CMakeLists.txt on WIN32 (the Windows legs run under wine).

include(${PROJECT_SOURCE_DIR}/cmake/cli11.cmake)
tarnwick_use_host_cli11(tarnwick-bench)
# A console program that needs no DLL of the compiler's.
target_link_options(tarnwick-bench PRIVATE -static -static-libgcc -static-libstdc++)
add_dependencies(tarnwick-bench fssound_bench)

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
