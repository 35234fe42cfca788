# zentro_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [GUI] [TIMEOUT s]
#                  [SLOW pattern...])
# A GoogleTest binary in build/tests, every test case registered with CTest,
# each with a time limit so that nothing can hang a run. Every test case has
# the label "fast", except those that a SLOW pattern or the list
# ZENTRO_SLOW_<NAME> (see tests/CMakeLists.txt) names with a GoogleTest filter
# pattern (Suite.Name, Suite.*, Prefix/Suite.*): they have the label "slow".
function(zentro_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS;SLOW" ${ARGN})
  if(T_GUI AND NOT ZENTRO_GUI)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Every test starts in the C locale, whatever the machine's (see
  # tests/support/test_locale.cpp).
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/test_locale.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    ZENTRO_PROGRAM_DIR="${ZENTRO_PROGRAM_DIR}"
    ZENTRO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZENTRO_TEST_DIR})
  set(env "QT_QPA_PLATFORM=offscreen")
  # The update history of every run a test starts goes to the build folder,
  # never to the home folder (the history's own tests set theirs).
  set(state "XDG_STATE_HOME=set:${ZENTRO_TEST_DIR}/state")
  list(APPEND T_SLOW ${ZENTRO_SLOW_${name}})
  set(props TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}" ENVIRONMENT_MODIFICATION "${state}")
  if(NOT T_SLOW)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS fast ${props})
    return()
  endif()
  list(JOIN T_SLOW ":" slow)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${slow}" PROPERTIES LABELS fast ${props})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${slow}" PROPERTIES LABELS slow ${props})
endfunction()

# zentro_require_listed(PATTERN FILE...): stops the configuration when a file
# of the current source folder that matches PATTERN is not among FILE... A
# folder lists its sources and parts by name; this check makes sure that a
# file added to it is never left out without a word.
function(zentro_require_listed pattern)
  file(GLOB found RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  foreach(f ${found})
    if(NOT f IN_LIST ARGN)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${f} is not listed in ${CMAKE_CURRENT_LIST_FILE}")
    endif()
  endforeach()
endfunction()

# zentro_include_parts(NAME...): includes NAME.cmake of the current source
# folder, in the order given; every *.cmake file of the folder must be listed.
macro(zentro_include_parts)
  set(_zentro_parts ${ARGN})
  list(TRANSFORM _zentro_parts APPEND .cmake)
  zentro_require_listed("*.cmake" ${_zentro_parts})
  foreach(_zentro_part ${_zentro_parts})
    include(${CMAKE_CURRENT_SOURCE_DIR}/${_zentro_part})
  endforeach()
endmacro()

# zentro_strict_warnings(TARGET...): the engines' stricter warnings on top of
# the project's: shadowed names and implicit conversions that may change a
# value (-Wshadow -Wconversion), errors like every other warning. In C++,
# gcc's -Wconversion leaves out changes of sign (-Wsign-conversion) and
# clang's takes them in; clang leaves them out here too, so that both
# compilers hold the engines to the same rules.
function(zentro_strict_warnings)
  foreach(t ${ARGN})
    target_compile_options(${t} PRIVATE -Wshadow -Wconversion
      $<$<COMPILE_LANG_AND_ID:CXX,Clang>:-Wno-sign-conversion>)
  endforeach()
endfunction()
