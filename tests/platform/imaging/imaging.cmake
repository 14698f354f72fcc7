# Tests of the imaging stand-ins.
dyrafold_add_test(tst_pcx_decoder platform/imaging/tst_pcx_decoder.cpp
  platform/imaging/PcxWriter.cpp platform/imaging/ImageMagick.cpp)
dyrafold_add_test(tst_image_view platform/imaging/tst_image_view.cpp
  platform/imaging/PcxWriter.cpp)
dyrafold_add_test(tst_title_panel platform/imaging/tst_title_panel.cpp)
