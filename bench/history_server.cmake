# The history server: 10,000 runs copied to a PostgreSQL server the
# benchmark starts, what recording adds with a server set (reachable, down,
# unreachable), and zentro-tool history --server on 100,000 runs.
zentro_add_bench(history_server_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/history_server_bench.cpp
  LIBS zentro_history zentro_test_support)
add_dependencies(history_server_bench zentro-tool)
