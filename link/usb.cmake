# USB access (presence poll, Read USB, device handshake) and the USB download
# engine: no Qt.
add_library(zentro_usb STATIC
  ${CMAKE_CURRENT_LIST_DIR}/usb_access.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usb_download.cpp)
target_include_directories(zentro_usb PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zentro_usb PUBLIC zentro_keys zentro_platform zentro_update)
zentro_strict_warnings(zentro_usb)
target_link_libraries(zentro_link INTERFACE zentro_usb)
