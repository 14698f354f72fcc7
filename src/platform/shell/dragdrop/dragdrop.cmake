# Sources of drag and drop for the shell list and tree.
target_sources(dyrafold_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/dragdrop/DragAndDrop.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/dragdrop/DropDecision.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/dragdrop/DropFacts.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/dragdrop/DropHighlight.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/dragdrop/FileUrls.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/dragdrop/ItemViewDragDrop.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/dragdrop/LinkIntoFolder.cpp
)
