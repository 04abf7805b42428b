# The module as a Windows DLL: file name, resources, the sound library's import library
# and a self-contained link. Included by the top-level build on WIN32, after the module's rooms.
enable_language(RC)

set_target_properties(tarnwick PROPERTIES SUFFIX ".gau")

# No link time in the headers: every build of the same sources gives the same file, so
# the file tools/build-gau makes and the one the tests load are byte for byte the same.
target_link_options(tarnwick PRIVATE LINKER:--no-insert-timestamp)

# Resources straight from the resource script; windres finds the files beside it.
target_sources(tarnwick PRIVATE ${PROJECT_SOURCE_DIR}/resources/tarnwick.rc)

# FSSound.dll is imported by export number through an import library made from a
# module-definition file. x86-64 has no stdcall decoration, so its copy drops the "@N".
set(fssound_def ${PROJECT_SOURCE_DIR}/platform/fssound.def)
set(fssound_import ${PROJECT_BINARY_DIR}/libfssound.a)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(fssound_def_used ${fssound_def})
  set(dlltool_machine i386)
else()
  file(READ ${fssound_def} def_text)
  string(REGEX REPLACE "@[0-9]+ @" " @" def_text "${def_text}")
  set(fssound_def_used ${PROJECT_BINARY_DIR}/fssound_x86_64.def)
  file(CONFIGURE OUTPUT ${fssound_def_used} CONTENT "${def_text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${fssound_def})
  set(dlltool_machine i386:x86-64)
endif()
add_custom_command(OUTPUT ${fssound_import}
  COMMAND ${CMAKE_DLLTOOL} -m ${dlltool_machine} -d ${fssound_def_used} -l ${fssound_import}
  DEPENDS ${fssound_def_used}
  COMMENT "Import library for FSSound.dll")
add_custom_target(fssound_import DEPENDS ${fssound_import})
add_dependencies(tarnwick fssound_import)
target_link_libraries(tarnwick PRIVATE ${fssound_import})

# Nothing beyond KERNEL32 and FSSound: no C or C++ run-time at all. The module's own
# start-up (platform/dll_entry_win32.cpp) replaces the C run-time's, libgcc gives the
# 64-bit divisions, and the linker drops every section nothing reaches. Auto-import
# stays off: its fix-ups need the run-time start-up this module does without.
# Exports come from module_exports.def alone, so nothing of a static library leaks out.
# Subsystem and OS version 5.1 let the oldest loader the module targets take it.
# tarnwick.map beside the module shows what each byte of code and data comes from.
target_link_options(tarnwick PRIVATE
  -nostdlib
  ${PROJECT_SOURCE_DIR}/platform/module_exports.def
  LINKER:--gc-sections
  LINKER:--disable-auto-import,--disable-runtime-pseudo-reloc
  LINKER:-Map=${PROJECT_BINARY_DIR}/tarnwick.map
  LINKER:--major-subsystem-version,5,--minor-subsystem-version,1
  LINKER:--major-os-version,5,--minor-os-version,1
  $<$<NOT:$<CONFIG:Debug>>:-s>)
target_link_libraries(tarnwick PRIVATE kernel32 gcc)
target_compile_options(tarnwick_module_code INTERFACE -ffunction-sections -fdata-sections)
# 32-bit Windows unwinds by its own exception records, never by these tables, and the
# module throws nothing; 64-bit Windows needs its unwind tables to walk the host's stack.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_compile_options(tarnwick_module_code INTERFACE -fno-asynchronous-unwind-tables)
endif()
set_property(TARGET tarnwick APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/platform/module_exports.def)
