# Tests of drag and drop for the shell list and tree.
dyrafold_add_test(tst_drop_decision platform/shell/dragdrop/tst_drop_decision.cpp)

dyrafold_add_test(tst_drop_facts platform/shell/dragdrop/tst_drop_facts.cpp)
target_link_libraries(tst_drop_facts PRIVATE dyrafold_fileops_test_support)
target_include_directories(tst_drop_facts PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

dyrafold_add_test(tst_drag_drop platform/shell/dragdrop/tst_drag_drop.cpp)
target_link_libraries(tst_drag_drop PRIVATE dyrafold_fileops_test_support)
target_include_directories(tst_drag_drop PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
