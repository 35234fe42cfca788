# Voice data generation. zentro_voice (no Qt): the wave reader, the encoding
# run and the voice image reader; it loads libVoxa100.so at run time.
# zentro_voice_gui: the dialog CSelWavFiles, opened by the main window.
add_library(zentro_voice STATIC
  ${CMAKE_CURRENT_LIST_DIR}/wave_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/voice_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/voice_image.cpp)
target_include_directories(zentro_voice PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zentro_voice PUBLIC zentro_tool_paths zentro_tool_texts zentro_update zentro_platform Threads::Threads)
zentro_strict_warnings(zentro_voice)
# Whoever runs the encoder needs the library in the program folder.
add_dependencies(zentro_voice Voxa100)

if(ZENTRO_GUI)
  add_library(zentro_voice_gui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/sel_wav_files.cpp ${CMAKE_CURRENT_LIST_DIR}/sel_wav_files.h)
  set_target_properties(zentro_voice_gui PROPERTIES AUTOMOC ON)
  zentro_strict_warnings(zentro_voice_gui)
  target_include_directories(zentro_voice_gui PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(zentro_voice_gui PUBLIC zentro_voice zentro_tool_texts zentro_platform_qt zentro_ui Qt6::Widgets)
endif()
