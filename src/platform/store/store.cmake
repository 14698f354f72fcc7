# Sources of the settings store.
target_sources(dyrafold_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/store/RegistryDocument.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/store/RegeditFormat.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/store/StoreFile.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/store/TRegistry.cpp
)
