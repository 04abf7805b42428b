# What a build step outside CMake's own tracking reads, so that it runs when that changes
# and a build with nothing to do runs no command: the Windows and web sub-builds, and the
# bench's version source.

# The folders of the tree a build reads (the test and tool folders are the native
# build's alone, and its own targets track them); and single files outside them.
set(TARNWICK_SOURCE_ROOTS cmake platform module launch gauges resources bench web benchmarks examples)
set(TARNWICK_SOURCE_FILES CMakeLists.txt CMakePresets.json tools/web_site_build.py)

# tarnwick_source_inputs(OUT): every file under TARNWICK_SOURCE_ROOTS and the
# TARNWICK_SOURCE_FILES. Each folder is a dependency of the configuration, so a file added
# or removed (which changes its folder) configures again and lists it: a glob checked at
# every build would run a command each time.
function(tarnwick_source_inputs out)
  get_property(files GLOBAL PROPERTY tarnwick_source_inputs)
  if(NOT files)
    set(files "")
    foreach(root IN LISTS TARNWICK_SOURCE_ROOTS)
      file(GLOB_RECURSE found LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/${root}/*")
      foreach(path IN LISTS found)
        if(IS_DIRECTORY "${path}")
          set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
        else()
          list(APPEND files "${path}")
        endif()
      endforeach()
      set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                   "${PROJECT_SOURCE_DIR}/${root}")
    endforeach()
    foreach(file IN LISTS TARNWICK_SOURCE_FILES)
      if(EXISTS "${PROJECT_SOURCE_DIR}/${file}")
        list(APPEND files "${PROJECT_SOURCE_DIR}/${file}")
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY tarnwick_source_inputs "${files}")
  endif()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# tarnwick_commit_inputs(OUT): the files of the git checkout that change when its commit
# moves: HEAD, and HEAD's log, which every commit, checkout and reset writes (a branch's
# own ref is no help: git may pack it, and a dependency that vanishes stops the build).
# Empty outside a checkout.
function(tarnwick_commit_inputs out)
  set(files "")
  find_program(GIT_EXECUTABLE git)
  if(GIT_EXECUTABLE)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" rev-parse --git-path HEAD
                            --git-path logs/HEAD
                    RESULT_VARIABLE status OUTPUT_VARIABLE paths ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0)
      string(REPLACE "\n" ";" paths "${paths}")
      foreach(path IN LISTS paths)
        cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${PROJECT_SOURCE_DIR}")
        if(EXISTS "${path}")
          list(APPEND files "${path}")
        endif()
      endforeach()
    endif()
  endif()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# tarnwick_sub_build_inputs(NAME): the ExternalProject NAME, a build of this tree, builds
# again when a file of the tree or the commit changed, and only then: its own build
# then decides what to redo.
function(tarnwick_sub_build_inputs name)
  tarnwick_source_inputs(sources)
  tarnwick_commit_inputs(commit)
  ExternalProject_Add_StepDependencies(${name} build ${sources} ${commit})
endfunction()
