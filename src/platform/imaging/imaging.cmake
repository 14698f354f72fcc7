# Sources of the imaging stand-ins: picture decoding for the image view, the PCX reader,
# and the widgets that show pictures.
target_sources(dyrafold_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/imaging/ImagePlugins.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/imaging/PcxDecoder.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/imaging/PictureDecoder.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/imaging/PictureLoader.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/imaging/StretchRatio.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/widgets/TPMultiMedia.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/widgets/TTitlePanel.cpp
)
target_compile_definitions(dyrafold_platform PRIVATE
  DYRAFOLD_INSTALLED_PLUGINS="${QT6_INSTALL_PLUGINS}")

# The PCX reader as a Qt image-format plugin. The build puts it in bin/plugins/imageformats,
# where InstallImagePlugins() points the program and the tests; installing puts it among
# Qt's own plugins, so that every Qt program reads PCX.
qt_add_plugin(dyrafold_pcx CLASS_NAME PcxPlugin)
target_sources(dyrafold_pcx PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/imaging/PcxPlugin.h
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/imaging/PcxPlugin.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/imaging/PcxImageHandler.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/imaging/PcxDecoder.cpp
)
target_link_libraries(dyrafold_pcx PRIVATE Qt6::Gui)
set_target_properties(dyrafold_pcx PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/plugins/imageformats)
install(TARGETS dyrafold_pcx LIBRARY DESTINATION ${QT6_INSTALL_PLUGINS}/imageformats)
