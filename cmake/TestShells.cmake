# Shell variants and settings for the tests, and the harness's configuration.

set(FERROWIND_TEST_PORT 47443 CACHE STRING
    "Loopback port of the test builds' https origin, fixed when configuring")
set(FERROWIND_TEST_KEY_DIR "${CMAKE_BINARY_DIR}/test-keys" CACHE PATH
    "Folder with update.pub and update.key, the test builds' update-signing key pair")

# A test build signs its own test updates: make a key pair without a password
# once per build folder when none was handed in.
if(NOT EXISTS ${FERROWIND_TEST_KEY_DIR}/update.pub OR NOT EXISTS ${FERROWIND_TEST_KEY_DIR}/update.key)
  find_program(MINISIGN_PROGRAM minisign REQUIRED)
  file(MAKE_DIRECTORY ${FERROWIND_TEST_KEY_DIR})
  file(REMOVE ${FERROWIND_TEST_KEY_DIR}/update.pub ${FERROWIND_TEST_KEY_DIR}/update.key)
  execute_process(
    COMMAND ${MINISIGN_PROGRAM} -G -W -p ${FERROWIND_TEST_KEY_DIR}/update.pub
            -s ${FERROWIND_TEST_KEY_DIR}/update.key
    INPUT_FILE /dev/null OUTPUT_QUIET RESULT_VARIABLE keygen_status)
  if(NOT keygen_status EQUAL 0)
    message(FATAL_ERROR "minisign could not make the test key pair: ${keygen_status}")
  endif()
endif()
execute_process(COMMAND base64 -w0 ${FERROWIND_TEST_KEY_DIR}/update.pub
  OUTPUT_VARIABLE FERROWIND_TEST_UPDATE_PUBKEY OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE b64_status)
if(NOT b64_status EQUAL 0)
  message(FATAL_ERROR "could not encode ${FERROWIND_TEST_KEY_DIR}/update.pub")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FERROWIND_TEST_KEY_DIR}/update.pub)

set(FERROWIND_TEST_ORIGIN "https://127.0.0.1:${FERROWIND_TEST_PORT}")
set(FERROWIND_TEST_SHELL_DIR ${CMAKE_BINARY_DIR}/test-shells/bin)

# name -> origin.  The loopback variant is the one GUI tests run; the others
# exist to show how a bad origin setting fails at run time.
set(FERROWIND_TEST_SHELLS
  "ferrowind-test-loopback|${FERROWIND_TEST_ORIGIN}"
  "ferrowind-test-nonurl|not a url"
  "ferrowind-test-http|http://127.0.0.1:${FERROWIND_TEST_PORT}"
  "ferrowind-test-wildcard|https://a*b.example")

# A CMake text as a JSON string literal.
function(ferrowind_json_string out_var value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out_var} "\"${value}\"" PARENT_SCOPE)
endfunction()

set(FERROWIND_HARNESS_SHELLS "")
foreach(entry ${FERROWIND_TEST_SHELLS})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 origin)
  ferrowind_add_shell(${name} ORIGIN "${origin}" PUBKEY "${FERROWIND_TEST_UPDATE_PUBKEY}"
    AUTHOR "Ferrowind test" OUTPUT_DIRECTORY ${FERROWIND_TEST_SHELL_DIR})
  ferrowind_json_string(origin_json "${origin}")
  string(APPEND FERROWIND_HARNESS_SHELLS
    "    \"${name}\": {\"path\": \"${FERROWIND_TEST_SHELL_DIR}/${name}\", \"origin\": ${origin_json}},\n")
endforeach()
ferrowind_json_string(origin_json "${FERROWIND_ORIGIN}")
string(APPEND FERROWIND_HARNESS_SHELLS
  "    \"ferrowind-desktop\": {\"path\": \"${CMAKE_BINARY_DIR}/ferrowind-desktop\", \"origin\": ${origin_json}}\n")

# What the Python harness reads to find the programs and the test settings.
set(FERROWIND_HARNESS_CONFIG ${CMAKE_BINARY_DIR}/harness_config.json)
configure_file(${CMAKE_CURRENT_LIST_DIR}/harness_config.json.in ${FERROWIND_HARNESS_CONFIG} @ONLY)
