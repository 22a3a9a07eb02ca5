# kavo_gtest(<target> LABEL unit|integration|gui SOURCES ... [LIBS ...] [ENV VAR=value ...] [SERIAL])
# One GoogleTest executable; each test case becomes a ctest test with the label.
# gui tests run with the offscreen Qt platform.
find_package(GTest REQUIRED)
include(GoogleTest)

function(kavo_gtest target)
  cmake_parse_arguments(KT "SERIAL" "LABEL" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT KT_LABEL)
    set(KT_LABEL unit)
  endif()
  add_executable(${target} ${KT_SOURCES})
  target_link_libraries(${target} PRIVATE ${KT_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(env ${KT_ENV})
  if(KT_LABEL STREQUAL "gui")
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  set(props LABELS ${KT_LABEL})
  if(env)
    list(APPEND props ENVIRONMENT "${env}")
  endif()
  if(KT_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${target}
    PROPERTIES ${props}
    DISCOVERY_TIMEOUT 60)
endfunction()
