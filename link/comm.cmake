# The COM port (CComm, its receive thread) and the port settings holder.
add_library(zentro_comm STATIC
  ${CMAKE_CURRENT_LIST_DIR}/comm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_com_dlg.cpp)
target_include_directories(zentro_comm PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zentro_comm PUBLIC zentro_platform)
zentro_strict_warnings(zentro_comm)
target_link_libraries(zentro_link INTERFACE zentro_comm)
