# Path helpers shared by the picture and voice tools (no Qt).
add_library(zentro_tool_paths STATIC ${CMAKE_CURRENT_LIST_DIR}/path_helpers.cpp)
target_include_directories(zentro_tool_paths PUBLIC ${PROJECT_SOURCE_DIR})
