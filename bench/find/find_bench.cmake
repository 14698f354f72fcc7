# Given as CMAKE_PROJECT_INCLUDE by run.sh: adds the find_bench target to a build of the
# main project once the whole project is read.
set(DYRAFOLD_FIND_BENCH ${CMAKE_CURRENT_LIST_DIR}/find_bench_target.cmake)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include ${DYRAFOLD_FIND_BENCH})
