# UART download (engine, no Qt): the XMODEM-1K variant of the device, and the
# headless send used by zentro-tool. Needs the serial port (zentro_comm).
add_library(zentro_uart STATIC
  ${CMAKE_CURRENT_LIST_DIR}/uart_download.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uart_comm.cpp)
target_include_directories(zentro_uart PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zentro_uart PUBLIC zentro_comm zentro_platform zentro_update)
zentro_strict_warnings(zentro_uart)
target_link_libraries(zentro_link INTERFACE zentro_uart)
