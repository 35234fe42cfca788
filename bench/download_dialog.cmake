# The download status dialog (Qt offscreen) against the headless engine on
# the same 64 MiB image, to edog-sim. Needs the window's libraries.
if(ZENTRO_GUI)
  zentro_add_bench(download_dialog_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/download_dialog_bench.cpp
    LIBS zentro_link_gui zentro_usb zentro_simctl)
endif()
