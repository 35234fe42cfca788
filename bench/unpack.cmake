# Unpacking a 256 MiB update package against a plain buffered copy of it,
# and what checking its signature (made with minisign) adds to it.
# The bench hashes with OpenSSL's libcrypto itself.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
zentro_add_bench(unpack_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/unpack_bench.cpp
  LIBS zentro_update zentro_test_support OpenSSL::Crypto)
