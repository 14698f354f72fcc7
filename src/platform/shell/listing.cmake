# Sources of the file list side of the shell stand-in.
target_sources(dyrafold_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/FolderWatcher.cpp
)
