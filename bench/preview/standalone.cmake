# Given as CMAKE_PROJECT_INCLUDE by run.sh: adds the benchmark to a build of the main project
# once the whole project is read, unless the project has it already.
set(DYRAFOLD_PREVIEW_BENCH ${CMAKE_CURRENT_LIST_DIR}/preview_bench.cmake)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include ${DYRAFOLD_PREVIEW_BENCH})
