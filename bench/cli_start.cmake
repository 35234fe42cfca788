# zentro-tool's start: hdrgen and --help as whole processes against srec_cat
# converting the same Intel HEX file (CPU time), and the least a start can
# cost (start_floor: C++ alone; start_floor_qtcore: QtCore and the
# translations).
zentro_add_bench(cli_start_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_start_bench.cpp
  LIBS zentro_test_support)
target_compile_definitions(cli_start_bench PRIVATE ZENTRO_BENCH_DIR="${CMAKE_BINARY_DIR}/bench")
add_executable(start_floor ${CMAKE_CURRENT_LIST_DIR}/start_floor.cpp)
add_executable(start_floor_qtcore ${CMAKE_CURRENT_LIST_DIR}/start_floor.cpp)
target_link_libraries(start_floor_qtcore PRIVATE zentro_translations)
target_compile_definitions(start_floor_qtcore PRIVATE ZENTRO_START_QTCORE ZENTRO_PROGRAM_DIR="${ZENTRO_PROGRAM_DIR}")
set_target_properties(start_floor start_floor_qtcore PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(cli_start_bench zentro-tool start_floor start_floor_qtcore)
