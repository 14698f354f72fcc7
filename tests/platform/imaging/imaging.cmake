# Tests of the imaging stand-ins.
dyrafold_add_test(tst_pcx_decoder platform/imaging/tst_pcx_decoder.cpp
  platform/imaging/PcxWriter.cpp platform/imaging/ImageMagick.cpp)
