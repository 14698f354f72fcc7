# The installed layout: `cmake --install` into a fresh prefix, the desktop entry validated, and
# a checker run from the installed bin/ folder, so that it finds the help file and the PCX
# plugin exactly as the installed program does.
add_executable(tst_installed_layout install/tst_installed_layout.cpp
  platform/imaging/PcxWriter.cpp)
target_link_libraries(tst_installed_layout PRIVATE dyrafold_test_support)
target_include_directories(tst_installed_layout PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/imaging)
add_dependencies(tst_installed_layout dyrafold dyrafold_pcx dyrafold_help)
add_test(NAME tst_install
  COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${CMAKE_BINARY_DIR}
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install-test
    -DCHECKER=$<TARGET_FILE:tst_installed_layout>
    -P ${CMAKE_CURRENT_SOURCE_DIR}/install/run_install_test.cmake)
set_tests_properties(tst_install PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
  TIMEOUT 300)
