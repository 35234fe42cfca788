# UART download over a line paced at 115200 bit/s (edog-sim --baud), as a
# fraction of the line's limit, against lrzsz `sx -k` on the same line.
# zentro_simctl brings edog-sim along.
zentro_add_bench(uart_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/uart_bench.cpp
  LIBS zentro_uart zentro_simctl)
