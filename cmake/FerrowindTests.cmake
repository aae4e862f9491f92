# GUI tests: Python scripts that use tests/harness/ferrowind_harness.py and
# run the real shell.

# Run as root, the harness gives every test process a network namespace of
# its own (tests/harness/ferrowind_harness.py), so tests that serve the fixed
# origin port can run in parallel; otherwise they take turns.
execute_process(COMMAND id -u OUTPUT_VARIABLE FERROWIND_CONFIGURING_UID
  OUTPUT_STRIP_TRAILING_WHITESPACE)

# ferrowind_gui_test(<name> <script> [USES_PORT] [TIMEOUT <s>])
# USES_PORT: the test serves the test build's fixed origin port.
function(ferrowind_gui_test name script)
  cmake_parse_arguments(ARG "USES_PORT" "TIMEOUT" "" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/${script}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "FERROWIND_HARNESS_CONFIG=${FERROWIND_HARNESS_CONFIG};PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/harness;PYTHONDONTWRITEBYTECODE=1")
  if(ARG_USES_PORT AND NOT FERROWIND_CONFIGURING_UID STREQUAL "0")
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ferrowind_test_port)
  endif()
endfunction()
