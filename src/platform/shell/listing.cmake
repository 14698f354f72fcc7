# Sources of the file list side of the shell stand-in.
target_sources(dyrafold_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/ContentWatch.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/FileListModel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/FileNameMask.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/FileTypes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/FolderLister.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/FolderWatcher.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/ListDiff.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/ListPatch.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/ListViews.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/ListRows.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/RenameInFolder.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/ShellItemData.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/TPTShellList.cpp
)
