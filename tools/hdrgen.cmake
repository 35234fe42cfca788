# Header generation: the engine (Intel HEX reader, conversion, no Qt) and
# the dialog CHeaderGenDlg (Qt).
add_library(zentro_hdrgen STATIC
  ${CMAKE_CURRENT_LIST_DIR}/intel_hex.cpp ${CMAKE_CURRENT_LIST_DIR}/intel_hex.h
  ${CMAKE_CURRENT_LIST_DIR}/header_gen.cpp ${CMAKE_CURRENT_LIST_DIR}/header_gen.h)
target_include_directories(zentro_hdrgen PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zentro_hdrgen PUBLIC zentro_update zentro_platform)
zentro_strict_warnings(zentro_hdrgen)

if(ZENTRO_GUI)
  add_library(zentro_hdrgen_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/header_gen_dlg.cpp ${CMAKE_CURRENT_LIST_DIR}/header_gen_dlg.h)
  set_target_properties(zentro_hdrgen_gui PROPERTIES AUTOMOC ON)
  zentro_strict_warnings(zentro_hdrgen_gui)
  target_include_directories(zentro_hdrgen_gui PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(zentro_hdrgen_gui PUBLIC zentro_hdrgen zentro_update zentro_platform_qt Qt6::Widgets)
endif()
