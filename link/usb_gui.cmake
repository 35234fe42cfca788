# The download status dialog CUsbDwn (Qt): only with the GUI.
if(ZENTRO_GUI)
  add_library(zentro_link_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/usb_dwn.cpp ${CMAKE_CURRENT_LIST_DIR}/usb_dwn.h)
  set_target_properties(zentro_link_gui PROPERTIES AUTOMOC ON)
  target_include_directories(zentro_link_gui PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(zentro_link_gui PUBLIC zentro_usb zentro_platform_qt zentro_ui Qt6::Widgets)
endif()
