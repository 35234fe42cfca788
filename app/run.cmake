# The update run engine, its station mode and its record in the update
# history (no Qt): used by the window and by zentro-tool update.
add_library(zentro_run STATIC ${CMAKE_CURRENT_LIST_DIR}/update_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/update_station.cpp ${CMAKE_CURRENT_LIST_DIR}/update_record.cpp)
target_include_directories(zentro_run PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zentro_run PUBLIC zentro_update zentro_keys zentro_platform zentro_history)
zentro_strict_warnings(zentro_run)
