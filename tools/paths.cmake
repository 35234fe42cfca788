# What the picture and voice tools share (no Qt): the path helpers, and the
# start address text and messages of both (tool_texts).
add_library(zentro_tool_paths STATIC ${CMAKE_CURRENT_LIST_DIR}/path_helpers.cpp)
target_include_directories(zentro_tool_paths PUBLIC ${PROJECT_SOURCE_DIR})
add_library(zentro_tool_texts STATIC ${CMAKE_CURRENT_LIST_DIR}/tool_texts.cpp)
target_include_directories(zentro_tool_texts PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zentro_tool_texts PUBLIC zentro_platform)
zentro_strict_warnings(zentro_tool_paths zentro_tool_texts)
