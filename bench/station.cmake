# Turnaround of a station (update --watch and the window's station,
# offscreen) against edog-sim: the time each device spends beyond its
# transfers and fixed waits. A program of its own that prints its figures
# (not Google Benchmark); zentro_simctl brings edog-sim and libZorvexUSB.so
# along, and zentro-tool is run as a process.
if(ZENTRO_GUI)
  zentro_add_bench(station_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/station_bench.cpp
    LIBS zentro_app_gui zentro_run zentro_update zentro_keys zentro_simctl)
  add_dependencies(station_bench zentro-tool)
endif()
