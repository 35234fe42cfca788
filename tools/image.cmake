# The picture tool: the engine and the bitmap decoder (no Qt), the picture
# reader (bitmaps through the decoder, other pictures through QImage; QtGui
# only), the dialog CSelImgFiles, and the reader as a module that
# zentro-tool imggen and imgdump load.
add_library(zentro_imgdata STATIC
  ${CMAKE_CURRENT_LIST_DIR}/image_data.cpp ${CMAKE_CURRENT_LIST_DIR}/image_data.h
  ${CMAKE_CURRENT_LIST_DIR}/bitmap_decoder.cpp ${CMAKE_CURRENT_LIST_DIR}/bitmap_decoder.h
  ${CMAKE_CURRENT_LIST_DIR}/picture_image.cpp ${CMAKE_CURRENT_LIST_DIR}/picture_image.h
  ${CMAKE_CURRENT_LIST_DIR}/picture_module.cpp ${CMAKE_CURRENT_LIST_DIR}/picture_module.h)
target_include_directories(zentro_imgdata PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zentro_imgdata PUBLIC zentro_update zentro_tool_paths zentro_tool_texts zentro_platform)
zentro_strict_warnings(zentro_imgdata)

find_package(Qt6 REQUIRED COMPONENTS Gui)
# libpng (Debian's libpng-dev), which Qt's PNG reader uses too: the reader
# reads a PNG through it first, with error handlers of its own.
find_package(PNG REQUIRED)
add_library(zentro_imgread STATIC
  ${CMAKE_CURRENT_LIST_DIR}/qimage_reader.cpp ${CMAKE_CURRENT_LIST_DIR}/qimage_reader.h)
target_include_directories(zentro_imgread PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zentro_imgread PUBLIC zentro_imgdata zentro_update zentro_platform Qt6::Gui PNG::PNG)
zentro_strict_warnings(zentro_imgread)

# libzentro-pictures.so in the program folder (tools/picture_module.h): the
# reader and the bitmap decoder, QtGui and libpng, and nothing else of ours; the rest
# (files, texts, the ending signal clean-up) is the loading program's own.
add_library(zentro-pictures MODULE
  ${CMAKE_CURRENT_LIST_DIR}/picture_module_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qimage_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmap_decoder.cpp)
target_include_directories(zentro-pictures PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zentro-pictures PRIVATE Qt6::Gui PNG::PNG)
zentro_strict_warnings(zentro-pictures)
set_target_properties(zentro-pictures PROPERTIES
  PREFIX lib
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

if(ZENTRO_GUI)
  add_library(zentro_image_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/sel_img_files.cpp ${CMAKE_CURRENT_LIST_DIR}/sel_img_files.h)
  set_target_properties(zentro_image_gui PROPERTIES AUTOMOC ON)
  zentro_strict_warnings(zentro_image_gui)
  target_include_directories(zentro_image_gui PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(zentro_image_gui PUBLIC zentro_imgread zentro_imgdata zentro_tool_paths zentro_platform_qt Qt6::Widgets)
endif()
