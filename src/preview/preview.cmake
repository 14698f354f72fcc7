# The preview panel and the image windows.
target_sources(dyrafold_core PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/preview/ImageWindowSizing.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/preview/PreviewNames.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/preview/PreviewPanel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/preview/WindowView.cpp
)
