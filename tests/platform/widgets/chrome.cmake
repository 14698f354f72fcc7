# Tests of the drawn window chrome.
dyrafold_add_test(tst_caption platform/widgets/tst_caption.cpp)
dyrafold_add_test(tst_win_roller platform/widgets/tst_win_roller.cpp)
dyrafold_add_test(tst_main_window_chrome app/tst_main_window_chrome.cpp)
