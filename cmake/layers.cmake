# lumoba_layer(NAME DEPS dep...): a static library lumoba_NAME built from every
# .cpp of the folder. Sources are globbed so that adding a file needs no edit here.
function(lumoba_layer name)
  cmake_parse_arguments(L "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(lumoba_${name} STATIC ${sources})
  target_include_directories(lumoba_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(lumoba_${name} PUBLIC ${L_DEPS})
  set_target_properties(lumoba_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# lumoba_test(NAME SOURCES src... LIBS lib... [GUI] [TIMEOUT s]): one GoogleTest
# executable; GUI tests run on an Xvfb display of their own. Test programs run side
# by side under ctest -j, except that GUI tests hold the resource lock "display":
# they start real processes and drive them with timed input, so one at a time keeps
# them from starving each other on a small machine.
function(lumoba_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    LUMOBA_BINARY_DIR="${CMAKE_BINARY_DIR}" LUMOBA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(T_GUI)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/with_xvfb $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS gui TIMEOUT ${T_TIMEOUT}
      RESOURCE_LOCK display)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
      PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()
