# Sources of the namespace side of the shell stand-in: virtual folders, folder tree, path combo.
target_sources(dyrafold_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/FolderTreeModel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/MountProbes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/NamespaceFiles.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/NamespacePlaces.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/NamespaceRoute.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/TPTShellCombo.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/TPTShellTree.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/TrashFolders.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/TreeNavigation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/TreeReader.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/VirtualFolders.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/shell/Volumes.cpp
)
