# Tests of the file-operation engine.
add_library(dyrafold_fileops_test_support STATIC platform/fileops/FileOpsTestSupport.cpp)
target_link_libraries(dyrafold_fileops_test_support PUBLIC dyrafold_test_support)

dyrafold_add_test(tst_fileops_copy platform/fileops/tst_fileops_copy.cpp)
target_link_libraries(tst_fileops_copy PRIVATE dyrafold_fileops_test_support)

dyrafold_add_test(tst_fileops_move platform/fileops/tst_fileops_move.cpp)
target_link_libraries(tst_fileops_move PRIVATE dyrafold_fileops_test_support)

dyrafold_add_test(tst_fileops_trash platform/fileops/tst_fileops_trash.cpp)
target_link_libraries(tst_fileops_trash PRIVATE dyrafold_fileops_test_support)

dyrafold_add_test(tst_fileops_dialogs platform/fileops/tst_fileops_dialogs.cpp)
target_link_libraries(tst_fileops_dialogs PRIVATE dyrafold_fileops_test_support)

dyrafold_add_test(tst_fileops_names platform/fileops/tst_fileops_names.cpp)

# Fault injection: full disks, kills, cancels, races, loops, unreadable entries, odd names.
add_executable(fileops_fault_child platform/fileops/fileops_fault_child.cpp)
target_link_libraries(fileops_fault_child PRIVATE dyrafold_platform)
dyrafold_add_test(tst_fileops_faults platform/fileops/tst_fileops_faults.cpp)
target_link_libraries(tst_fileops_faults PRIVATE dyrafold_fileops_test_support)
add_dependencies(tst_fileops_faults fileops_fault_child)

# The journal of folders given temporary names and its clean-up at start.
dyrafold_add_test(tst_temporary_journal platform/fileops/tst_temporary_journal.cpp)
target_link_libraries(tst_temporary_journal PRIVATE dyrafold_fileops_test_support)
add_dependencies(tst_temporary_journal fileops_fault_child)

# What a running job reports: counts that add up, refusals before anything is counted.
dyrafold_add_test(tst_fileops_progress platform/fileops/tst_fileops_progress.cpp)
target_link_libraries(tst_fileops_progress PRIVATE dyrafold_fileops_test_support)

# What a copy keeps besides the data (extended attributes, ACLs, holes), against cp -a.
dyrafold_add_test(tst_fileops_attributes platform/fileops/tst_fileops_attributes.cpp)
target_link_libraries(tst_fileops_attributes PRIVATE dyrafold_fileops_test_support)

# Trees deeper than a stack or PATH_MAX: the count before a job and delete for good.
dyrafold_add_test(tst_fileops_deep_trees platform/fileops/tst_fileops_deep_trees.cpp)
target_link_libraries(tst_fileops_deep_trees PRIVATE dyrafold_fileops_test_support)

# A copy or move whose worker is stuck on a mount that stopped answering (HangingMount).
dyrafold_add_test(tst_fileops_stuck platform/fileops/tst_fileops_stuck.cpp)
target_link_libraries(tst_fileops_stuck PRIVATE dyrafold_fileops_test_support)
