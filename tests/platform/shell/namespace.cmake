# Tests of the namespace side of the shell stand-in: virtual folders, folder tree, path combo.
dyrafold_add_test(tst_virtual_folders platform/shell/tst_virtual_folders.cpp)
dyrafold_add_test(tst_trash_folders platform/shell/tst_trash_folders.cpp)
dyrafold_add_test(tst_folder_tree platform/shell/tst_folder_tree.cpp)
dyrafold_add_test(tst_shell_combo platform/shell/tst_shell_combo.cpp)
