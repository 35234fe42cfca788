# The picture tool: 1,000 bitmaps of 240 x 128 to a download image.
zentro_add_bench(imggen_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/imggen_bench.cpp LIBS zentro_imgread)
