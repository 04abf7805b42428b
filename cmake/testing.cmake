# How tests that need a tool are registered: where the tool is missing the test is still
# listed, says what is missing and is reported as skipped (tools/install-deps installs
# what these tests need).
set(TARNWICK_SKIPPED 77)

# A test that only says why it cannot run.
function(tarnwick_skipped_test name reason)
  add_test(NAME ${name} COMMAND sh -c "echo 'skipped: ${reason}'; exit ${TARNWICK_SKIPPED}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${TARNWICK_SKIPPED})
endfunction()

# A test run by the project's Python interpreter: tarnwick_python_test(NAME SCRIPT ARGS...).
# A script may itself report a missing tool with exit status 77.
function(tarnwick_python_test name script)
  if(Python3_Interpreter_FOUND)
    add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} ${script} ${ARGN})
    # The tests' shared helpers (tests/lib/tarnwick_tests), found without touching sys.path.
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${TARNWICK_SKIPPED}
      ENVIRONMENT_MODIFICATION "PYTHONPATH=path_list_prepend:${PROJECT_SOURCE_DIR}/tests/lib")
  else()
    tarnwick_skipped_test(${name} "no Python 3 interpreter (package python3)")
  endif()
endfunction()
