# Tests of drag and drop for the shell list and tree.
dyrafold_add_test(tst_drop_decision platform/shell/dragdrop/tst_drop_decision.cpp)
