# Sources of the properties window and the find window.
target_sources(dyrafold_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/TreeWalk.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/find/FileSearch.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/find/FindDialog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/find/FindResultsModel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/find/FindWindow.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/find/TextInFile.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/properties/ItemDetails.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/properties/PropertiesDialog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/properties/PropertiesWindow.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/properties/TreeTotals.cpp
)
