# zarvo_display_test(<name> <target> [TIMEOUT <s>])
# Registers a test program that needs a display and a session bus: it runs
# under a virtual X display with a private session bus inside it that
# activates no services (cmake/private-session-bus.conf).  Not registered when xvfb-run
# or dbus-run-session is missing.
find_program(XVFB_RUN xvfb-run)
find_program(DBUS_RUN_SESSION dbus-run-session)

function(zarvo_display_test name target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "" ${ARGN})
  if(NOT XVFB_RUN OR NOT DBUS_RUN_SESSION)
    message(STATUS "${name}: xvfb-run or dbus-run-session not found, test not registered")
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name}
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${DBUS_RUN_SESSION}
            --config-file=${PROJECT_SOURCE_DIR}/cmake/private-session-bus.conf -- $<TARGET_FILE:${target}>)
  # No accessibility bus exists there; GTK need not look for one.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "NO_AT_BRIDGE=1")
endfunction()
