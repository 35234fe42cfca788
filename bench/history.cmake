# The update history: what recording adds to an update run, the package
# hash, and zentro-tool history on 100,000 recorded runs.
zentro_add_bench(history_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/history_runs.h
  LIBS zentro_history zentro_test_support)
add_dependencies(history_bench zentro-tool)
