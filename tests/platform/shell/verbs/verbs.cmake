# Tests of the shell verbs: clipboard payloads, verbs of lists and trees, new folder, delete.
dyrafold_add_test(tst_clipboard_payload platform/shell/verbs/tst_clipboard_payload.cpp)
dyrafold_add_test(tst_shell_verbs platform/shell/verbs/tst_shell_verbs.cpp)
