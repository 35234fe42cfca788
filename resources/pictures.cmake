# The program's pictures, compiled in as Qt resources (library zentro_resources):
#   :/bitmap1024.bmp  main window background, 500 x 233, 24 bits per pixel
#   :/bitmap153.bmp   the device seen from the front, 48 x 80
#   :/icon128.png     program icon, 32 x 32 (also :/icon128-16.png, :/icon128-64.png)
# They are drawn by make-pictures (make_pictures.cpp); to draw them again:
#   cmake --build <build> --target make-pictures
#   QT_QPA_PLATFORM=offscreen <build>/tools/make-pictures resources
if(ZENTRO_GUI)
  # The compiled resource file goes into an object library whose objects are
  # linked straight into every program that links zentro_resources: inside a
  # static archive its self-registering initialiser would be dropped by the
  # linker, and ":/..." would not be found.
  qt_add_resources(zentro_resources_qrc_src ${CMAKE_CURRENT_LIST_DIR}/zentro.qrc)
  add_library(zentro_resources_qrc OBJECT ${zentro_resources_qrc_src})
  target_link_libraries(zentro_resources_qrc PRIVATE Qt6::Core)

  add_library(zentro_resources INTERFACE)
  target_link_libraries(zentro_resources INTERFACE Qt6::Core $<TARGET_OBJECTS:zentro_resources_qrc>)
  add_dependencies(zentro_resources zentro_resources_qrc)

  add_executable(make-pictures ${CMAKE_CURRENT_LIST_DIR}/make_pictures.cpp)
  target_link_libraries(make-pictures PRIVATE Qt6::Gui)
  set_target_properties(make-pictures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
endif()
