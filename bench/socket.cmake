# Raw throughput of the USB socket path (libZorvexUSB.so to edog-sim in its
# raw sink mode). zentro_simctl brings edog-sim and the library along.
zentro_add_bench(socket_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/socket_bench.cpp LIBS zentro_simctl)
target_link_libraries(socket_bench PRIVATE ${CMAKE_DL_LIBS})
