# Tests of the properties window and the find window.
dyrafold_add_test(tst_properties_window platform/shell/tst_properties_window.cpp)
dyrafold_add_test(tst_find_window platform/shell/tst_find_window.cpp)
