# Shell variants: every variant links the same libraries and differs only in
# one generated source that holds its compiled-in settings (origin, update
# key, author).  Nothing of these is read at run time.

set(FERROWIND_SETTINGS_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/shell_settings.cpp.in)

# ferrowind_settings_source(<out-var> <name> ORIGIN .. PUBKEY .. AUTHOR ..)
# Writes <name>_settings.cpp into the current binary folder; missing values
# take the cache settings.
function(ferrowind_settings_source out_var name)
  cmake_parse_arguments(ARG "" "ORIGIN;PUBKEY;AUTHOR" "" ${ARGN})
  foreach(key ORIGIN PUBKEY AUTHOR)
    if(NOT DEFINED ARG_${key})
      if(key STREQUAL "PUBKEY")
        set(ARG_${key} "${FERROWIND_UPDATE_PUBKEY}")
      else()
        set(ARG_${key} "${FERROWIND_${key}}")
      endif()
    endif()
    # The values go into raw string literals; only their closing sequence
    # could break out of one.
    string(FIND "${ARG_${key}}" ")fw_setting\"" bad)
    if(NOT bad EQUAL -1)
      message(FATAL_ERROR "${name}: the ${key} setting contains a forbidden sequence")
    endif()
  endforeach()
  set(FERROWIND_SETTING_TARGET "${name}")
  set(FERROWIND_SETTING_ORIGIN "${ARG_ORIGIN}")
  set(FERROWIND_SETTING_PUBKEY "${ARG_PUBKEY}")
  set(FERROWIND_SETTING_AUTHOR "${ARG_AUTHOR}")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_settings.cpp)
  configure_file(${FERROWIND_SETTINGS_TEMPLATE} ${file} @ONLY)
  set(${out_var} ${file} PARENT_SCOPE)
endfunction()

# A complete program links the shell's own start-up library, which brings
# every framework library below it.
function(ferrowind_link_program target)
  target_link_libraries(${target} PRIVATE ferrowind_lib)
endfunction()

# ferrowind_add_shell(<target> [ORIGIN ..] [PUBKEY ..] [AUTHOR ..]
#                     [OUTPUT_DIRECTORY <dir>] [OUTPUT_NAME <name>])
# The executable looks for shared libraries in ../lib beside its folder first
# (the AppImage layout), in the build tree as well as installed.
function(ferrowind_add_shell target)
  cmake_parse_arguments(ARG "" "ORIGIN;PUBKEY;AUTHOR;OUTPUT_DIRECTORY;OUTPUT_NAME" "" ${ARGN})
  set(settings_args)
  foreach(key ORIGIN PUBKEY AUTHOR)
    if(DEFINED ARG_${key})
      list(APPEND settings_args ${key} "${ARG_${key}}")
    endif()
  endforeach()
  ferrowind_settings_source(settings ${target} ${settings_args})
  add_executable(${target} ${PROJECT_SOURCE_DIR}/src/entry/main.cpp ${PROJECT_SOURCE_DIR}/src/entry/out_of_memory.cpp
    ${settings})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  ferrowind_link_program(${target})
  ferrowind_warnings(${target})
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
  if(NOT ARG_OUTPUT_NAME)
    set(ARG_OUTPUT_NAME ${target})
  endif()
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${ARG_OUTPUT_NAME}
    RUNTIME_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}
    BUILD_RPATH "\$ORIGIN/../lib"
    INSTALL_RPATH "\$ORIGIN/../lib")
  target_link_options(${target} PRIVATE -Wl,--enable-new-dtags)
endfunction()
