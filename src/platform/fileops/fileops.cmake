# Sources of the file-operation engine.
target_sources(dyrafold_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/CopyNames.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/DialogQuestions.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/ExtendedAttributes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/FileDataCopy.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/FileOperation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/FileOperationEngine.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/FileOperationJob.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/FileOperationTexts.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/FileOperationTypes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/FileSystemCalls.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/FolderDescent.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/OperationContext.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/ParallelCopies.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/PendingRemovals.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/TemporaryJournal.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/TCannotTrashDialog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/TConflictDialog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/TErrorDialog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/TFileOperationProgress.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/TrashCalls.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/TreeDelete.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/TreeScan.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/fileops/TreeTransfer.cpp
)
