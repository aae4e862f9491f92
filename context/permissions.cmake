# The shell's permission data: catalogues, its capability, and the table built
# from them.  Included from context/CMakeLists.txt.
add_library(ferrowind_permission_data STATIC
  ${CMAKE_CURRENT_LIST_DIR}/permission_catalogues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permission_capability.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permission_grants.cpp)
target_include_directories(ferrowind_permission_data PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ferrowind_permission_data PUBLIC zarvo_permissions)
ferrowind_warnings(ferrowind_permission_data)
