# What `cmake --install` puts where, and how the installed program finds it again:
#   bin/dyrafold                                   the program
#   share/dyrafold/DYRAF.HLP                       its help file (LocateHelpFile looks beside
#                                                  the program first, then here)
#   <Qt's plugin folder>/imageformats              the PCX reader (InstallImagePlugins adds
#                                                  that folder under the program's prefix)
#   share/icons/hicolor/scalable/apps/dyrafold.svg its icon
#   share/applications/dyrafold.desktop            its desktop entry
target_sources(dyrafold_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/help/HelpFileLocation.cpp
)
install(TARGETS dyrafold RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/help/DYRAF.HLP DESTINATION share/dyrafold)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/dyrafold/scalable/apps/dyrafold.svg
        DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/dyrafold.desktop
        DESTINATION share/applications)
