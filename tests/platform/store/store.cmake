# Tests of the settings store.
dyrafold_add_test(tst_regedit_format platform/store/tst_regedit_format.cpp)
dyrafold_add_test(tst_registry platform/store/tst_registry.cpp)
dyrafold_add_test(tst_registry_processes platform/store/tst_registry_processes.cpp)
