# Unpacking a 256 MiB update package against a plain buffered copy of it,
# and what checking its signature (made with minisign) adds to it.
zentro_add_bench(unpack_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/unpack_bench.cpp
  LIBS zentro_update zentro_test_support)
