# Tests of the file list side of the shell stand-in.
dyrafold_add_test(tst_folder_watcher platform/shell/tst_folder_watcher.cpp)
dyrafold_add_test(tst_file_name_mask platform/shell/tst_file_name_mask.cpp)
dyrafold_add_test(tst_folder_lister platform/shell/tst_folder_lister.cpp)
dyrafold_add_test(tst_file_list_model platform/shell/tst_file_list_model.cpp)
dyrafold_add_test(tst_shell_list platform/shell/tst_shell_list.cpp)
dyrafold_add_test(tst_watched_folder platform/shell/tst_watched_folder.cpp)
