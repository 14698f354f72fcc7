# Sources of the shell verbs: clipboard, context menus, new folder, delete and trash.
target_sources(dyrafold_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/verbs/ClipboardPayload.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/verbs/ClipboardVerbs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/verbs/DeleteVerbs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/verbs/DimmedIcon.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/verbs/NewFolder.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/verbs/ShellClipboard.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/verbs/ShellVerbs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/verbs/TrashedItems.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/verbs/VerbMenu.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/verbs/VerbSubject.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/verbs/WindowVerbs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/verbs/X11Clipboard.cpp
)
