# Page-side scripts live as real .js files and are compiled into the program
# as constant std::string_view values, regenerated whenever a file changes.
#
#   zarvo_embed_scripts(<target> NAME <header-name> [NAMESPACE <ns>] [ONE_LINE]
#                       FILES <file>... [OPTIONAL_FILES <file>...])
#
# Writes <header-name>.hpp and <header-name>.cpp into the build tree's
# "embedded" folder, adds the .cpp to <target> and the folder to its include
# path.  Each file becomes `extern const std::string_view <stem>_js` (the file
# name with every character other than a letter or digit turned into "_").
# An OPTIONAL_FILES entry that does not exist when the project is configured
# becomes an empty view; adding the file later re-runs the configuration.
# ONE_LINE folds each file into one line ending with a line feed: lines that
# are only a "//" comment are dropped and the others joined with one space,
# so such files close every statement with a semicolon and keep no comment
# after code on a line.
#
# Run as a script (cmake -P) it does the generation itself.

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: NAME, NAMESPACE, OUT_DIR, ONE_LINE, FILES ("|"-separated;
  # an absent optional file is written as "-<path>").
  set(delimiter "zarvo_embed")
  set(hpp "// Generated from ${NAME}: do not edit.\n#pragma once\n\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n\n")
  set(cpp "// Generated: do not edit.\n#include \"${NAME}.hpp\"\n\nnamespace ${NAMESPACE} {\n\n")
  string(REPLACE "|" ";" FILES "${FILES}")
  foreach(entry ${FILES})
    set(absent FALSE)
    if(entry MATCHES "^-(.*)$")
      set(absent TRUE)
      set(entry "${CMAKE_MATCH_1}")
    endif()
    get_filename_component(file_name "${entry}" NAME)
    string(MAKE_C_IDENTIFIER "${file_name}" ident)
    if(absent)
      set(content "")
    else()
      file(READ "${entry}" content)
    endif()
    if(ONE_LINE AND NOT content STREQUAL "")
      string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" content "\n${content}")
      string(REGEX REPLACE "[ \t]*\n[ \t\n]*" " " content "${content}")
      string(STRIP "${content}" content)
      string(APPEND content "\n")
    endif()
    string(FIND "${content}" ")${delimiter}\"" clash)
    if(NOT clash EQUAL -1)
      message(FATAL_ERROR "${entry} contains the sequence that ends the embedding literal")
    endif()
    string(APPEND hpp "extern const std::string_view ${ident};\n")
    string(APPEND cpp "extern const std::string_view ${ident} = R\"${delimiter}(${content})${delimiter}\";\n\n")
  endforeach()
  string(APPEND hpp "\n}  // namespace ${NAMESPACE}\n")
  string(APPEND cpp "}  // namespace ${NAMESPACE}\n")
  # Write only on change so dependants are not rebuilt needlessly.
  foreach(kind hpp cpp)
    set(out "${OUT_DIR}/${NAME}.${kind}")
    set(old "")
    if(EXISTS "${out}")
      file(READ "${out}" old)
    endif()
    if(NOT old STREQUAL "${${kind}}")
      file(WRITE "${out}" "${${kind}}")
    endif()
  endforeach()
  return()
endif()

function(zarvo_embed_scripts target)
  cmake_parse_arguments(ARG "ONE_LINE" "NAME;NAMESPACE" "FILES;OPTIONAL_FILES" ${ARGN})
  # This file, run in script mode, does the generation.
  set(ZARVO_EMBED_SCRIPT ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
  if(NOT ARG_NAME)
    message(FATAL_ERROR "zarvo_embed_scripts: NAME is required")
  endif()
  if(NOT ARG_NAMESPACE)
    set(ARG_NAMESPACE zarvo)
  endif()
  set(out_dir ${CMAKE_BINARY_DIR}/embedded)
  set(entries)
  set(depends)
  foreach(file ${ARG_FILES})
    get_filename_component(abs "${file}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND entries "${abs}")
    list(APPEND depends "${abs}")
  endforeach()
  foreach(file ${ARG_OPTIONAL_FILES})
    get_filename_component(abs "${file}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(folder "${abs}" DIRECTORY)
    # A new file in the folder changes the folder's time: configure again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${folder}")
    if(EXISTS "${abs}")
      list(APPEND entries "${abs}")
      list(APPEND depends "${abs}")
    else()
      list(APPEND entries "-${abs}")
    endif()
  endforeach()
  string(REPLACE ";" "|" entries_arg "${entries}")
  add_custom_command(
    OUTPUT ${out_dir}/${ARG_NAME}.hpp ${out_dir}/${ARG_NAME}.cpp
    COMMAND ${CMAKE_COMMAND} -DNAME=${ARG_NAME} -DNAMESPACE=${ARG_NAMESPACE} -DOUT_DIR=${out_dir} -DONE_LINE=${ARG_ONE_LINE}
            "-DFILES=${entries_arg}" -P ${ZARVO_EMBED_SCRIPT}
    DEPENDS ${depends} ${ZARVO_EMBED_SCRIPT}
    COMMENT "Embedding ${ARG_NAME}"
    VERBATIM)
  file(MAKE_DIRECTORY ${out_dir})
  target_sources(${target} PRIVATE ${out_dir}/${ARG_NAME}.cpp ${out_dir}/${ARG_NAME}.hpp)
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
