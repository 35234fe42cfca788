# Overhead of a whole update run (three 4 MiB images over USB to edog-sim)
# beyond its fixed waits and its transfer time. zentro_simctl brings edog-sim
# and libZorvexUSB.so along.
zentro_add_bench(run_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_bench.cpp
  LIBS zentro_run zentro_update zentro_keys zentro_usb zentro_simctl)
