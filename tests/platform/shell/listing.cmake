# Tests of the file list side of the shell stand-in.
dyrafold_add_test(tst_folder_watcher platform/shell/tst_folder_watcher.cpp)
