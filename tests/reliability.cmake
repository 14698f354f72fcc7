# Faults and hostile input: refused picture sizes, full disks under the store, renames racing
# other programs, loops, vanished and unreadable folders, odd names, the trash shared with
# other programs.
dyrafold_add_test(tst_picture_limits platform/imaging/tst_picture_limits.cpp
  platform/imaging/PcxWriter.cpp)
dyrafold_add_test(tst_store_faults platform/store/tst_store_faults.cpp)
dyrafold_add_test(tst_rename_races platform/shell/tst_rename_races.cpp)
dyrafold_add_test(tst_listing_faults platform/shell/tst_listing_faults.cpp)
dyrafold_add_test(tst_trash_sharing platform/fileops/tst_trash_sharing.cpp)
target_link_libraries(tst_trash_sharing PRIVATE dyrafold_fileops_test_support)
# Where gvfs puts the GIO module that lets gio reach its trash daemon.
pkg_get_variable(GIO_MODULE_DIR gio-2.0 giomoduledir)
target_compile_definitions(tst_trash_sharing PRIVATE GIO_MODULE_DIR="${GIO_MODULE_DIR}")
# Whole copies of the program: several started at once on one store, a store that cannot be
# written, termination signals while a box is open.
add_executable(program_child app/program_child.cpp)
target_link_libraries(program_child PRIVATE dyrafold_core dyrafold_test_support)
dyrafold_add_test(tst_program_faults app/tst_program_faults.cpp)
add_dependencies(tst_program_faults program_child)
# A mount that stops answering, met by the main window and by whole copies of the program.
dyrafold_add_test(tst_hung_mounts app/tst_hung_mounts.cpp)
add_dependencies(tst_hung_mounts program_child)
