# The dialogs of the link (Qt): the download status dialog CUsbDwn and the
# window of the port settings. Only with the GUI.
if(ZENTRO_GUI)
  add_library(zentro_link_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/usb_dwn.cpp ${CMAKE_CURRENT_LIST_DIR}/usb_dwn.h
    ${CMAKE_CURRENT_LIST_DIR}/set_com_form.cpp ${CMAKE_CURRENT_LIST_DIR}/set_com_form.h)
  set_target_properties(zentro_link_gui PROPERTIES AUTOMOC ON)
  target_include_directories(zentro_link_gui PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(zentro_link_gui PUBLIC zentro_usb zentro_comm zentro_platform_qt zentro_ui Qt6::Widgets)
endif()
