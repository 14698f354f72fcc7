# Sources of the drawn window chrome: the caption bar with its sizing frame, and the roll-up
# button.
target_sources(dyrafold_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/widgets/CaptionTexts.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/widgets/FrameGrip.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/widgets/TMSOfficeCaption.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/platform/widgets/TWinRoller.cpp
)
