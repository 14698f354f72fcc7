# The find_bench target (see find_bench.cmake).
if(NOT TARGET find_bench)
  add_executable(find_bench EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/find_bench.cpp)
  target_link_libraries(find_bench PRIVATE dyrafold_platform)
endif()
