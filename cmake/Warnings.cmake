# Warnings for our own targets only; system headers are included as such.
function(ferrowind_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# A framework library in one folder; includes resolve from the project root.
function(zarvo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC nlohmann_json::nlohmann_json Threads::Threads ${ARG_DEPS})
  ferrowind_warnings(${name})
endfunction()
