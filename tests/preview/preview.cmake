# Tests of the preview panel and the image windows.
dyrafold_add_test(tst_image_window_sizing preview/tst_image_window_sizing.cpp)
dyrafold_add_test(tst_preview_panel preview/tst_preview_panel.cpp)
dyrafold_add_test(tst_image_window preview/tst_image_window.cpp)
dyrafold_add_test(tst_preview_decoding preview/tst_preview_decoding.cpp)
