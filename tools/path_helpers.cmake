# Path helpers shared by the image and voice tools (no Qt).
add_library(zentro_paths STATIC ${CMAKE_CURRENT_LIST_DIR}/path_helpers.cpp)
target_include_directories(zentro_paths PUBLIC ${PROJECT_SOURCE_DIR})
