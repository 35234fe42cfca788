# USB download of a 64 MiB image against the raw socket path, to edog-sim.
if(TARGET zentro_usb AND TARGET zentro_simctl)
  zentro_add_bench(usb_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/usb_bench.cpp
    LIBS zentro_usb zentro_simctl)
endif()
