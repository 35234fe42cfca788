# The voice encoder library: encoding speed in seconds of audio per second,
# and the signal-to-noise ratio of decode(encode(x)) on espeak-ng speech at
# 8 and 16 kHz beside sox's IMA ADPCM (4 bits) on the same speech.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
zentro_add_bench(voice_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/voice_bench.cpp
  LIBS PkgConfig::BENCH_SNDFILE zentro_test_support ${CMAKE_DL_LIBS})
add_dependencies(voice_bench Voxa100)
