# The preview_bench target; included by CMakeLists.txt here and by standalone.cmake.
if(NOT TARGET preview_bench)
  add_executable(preview_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/preview_bench.cpp)
  target_link_libraries(preview_bench PRIVATE dyrafold_platform)
  add_dependencies(preview_bench dyrafold_pcx)
endif()
