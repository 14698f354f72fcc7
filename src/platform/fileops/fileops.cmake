# Sources of the file-operation engine.
target_sources(dyrafold_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/CopyNames.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/FileDataCopy.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/FileOperationEngine.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/FileOperationTypes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/FileSystemCalls.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/OperationContext.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/PendingRemovals.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/TrashCalls.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/TreeDelete.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/TreeScan.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/TreeTransfer.cpp
)
