# The picture tool: the engine and the bitmap decoder (no Qt), the picture
# reader (bitmaps through the decoder, other pictures through QImage; QtGui
# only, also for zentro-tool imggen and imgdump) and the dialog CSelImgFiles.
add_library(zentro_imgdata STATIC
  ${CMAKE_CURRENT_LIST_DIR}/image_data.cpp ${CMAKE_CURRENT_LIST_DIR}/image_data.h
  ${CMAKE_CURRENT_LIST_DIR}/bitmap_decoder.cpp ${CMAKE_CURRENT_LIST_DIR}/bitmap_decoder.h
  ${CMAKE_CURRENT_LIST_DIR}/picture_image.cpp ${CMAKE_CURRENT_LIST_DIR}/picture_image.h)
target_include_directories(zentro_imgdata PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zentro_imgdata PUBLIC zentro_update zentro_tool_paths zentro_tool_texts)

find_package(Qt6 REQUIRED COMPONENTS Gui)
add_library(zentro_imgread STATIC
  ${CMAKE_CURRENT_LIST_DIR}/qimage_reader.cpp ${CMAKE_CURRENT_LIST_DIR}/qimage_reader.h)
target_include_directories(zentro_imgread PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zentro_imgread PUBLIC zentro_imgdata Qt6::Gui)

if(ZENTRO_GUI)
  add_library(zentro_image_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/sel_img_files.cpp ${CMAKE_CURRENT_LIST_DIR}/sel_img_files.h)
  set_target_properties(zentro_image_gui PROPERTIES AUTOMOC ON)
  target_include_directories(zentro_image_gui PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(zentro_image_gui PUBLIC zentro_imgread zentro_platform_qt Qt6::Widgets)
endif()
