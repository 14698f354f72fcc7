# Tests of the properties window and the find window.
# FaultFixtures: file modes that hold for root as well.
dyrafold_add_test(tst_properties_window platform/shell/tst_properties_window.cpp
  support/FaultFixtures.cpp)
dyrafold_add_test(tst_find_window platform/shell/tst_find_window.cpp)
