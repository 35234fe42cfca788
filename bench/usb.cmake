# USB download of a 64 MiB image against plain writes of the same bytes, to
# edog-sim.
zentro_add_bench(usb_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/usb_bench.cpp
  LIBS zentro_usb zentro_simctl)
