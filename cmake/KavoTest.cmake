# kavo_gtest(<target> LABEL unit|integration|gui SOURCES ... [LIBS ...] [ENV VAR=value ...] [SERIAL|ALONE])
# One GoogleTest executable; each test case becomes a ctest test with the label.
# SERIAL: the cases start the server family; ALONE: they also burn a core
# (see below).
# gui tests run with the offscreen Qt platform.
#
# The ENV settings reach every test case of the target through a ctest
# include file of its own, read after the discovered tests: it sets their
# ENVIRONMENT to the whole list. (Passed among the discovery's PROPERTIES,
# the list would split into property arguments and only its first setting
# would be kept.)
find_package(GTest REQUIRED)
include(GoogleTest)

function(kavo_gtest target)
  cmake_parse_arguments(KT "SERIAL;ALONE" "LABEL" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT KT_LABEL)
    set(KT_LABEL unit)
  endif()
  # gtest_setup_guard.cpp: a suite whose set-up failed fails its tests
  # instead of having them counted as skipped.
  add_executable(${target} ${KT_SOURCES} ${PROJECT_SOURCE_DIR}/testing/gtest_setup_guard.cpp)
  target_link_libraries(${target} PRIVATE ${KT_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(env ${KT_ENV})
  if(KT_LABEL STREQUAL "gui")
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  set(props LABELS ${KT_LABEL})
  # The tests that start the server family share the "family" pool of
  # cmake/test-resources.json, which `make test` gives ctest: SERIAL ones
  # take one of its two slots, so two families run at once at most; ALONE
  # ones burn a core and read the host's busy figures, so they take both
  # slots (no other family runs beside them) and one lock among themselves
  # (which holds when ctest runs without the pool too). A short unit or gui
  # test may run beside either, as on any busy machine. Their cost puts them
  # first where ctest has no timings of its own yet (a fresh clone), so that
  # the other tests fill the other cores while these run.
  if(KT_ALONE)
    list(APPEND props RESOURCE_LOCK kavo_burn RESOURCE_GROUPS family:2 COST 1000)
  elseif(KT_SERIAL)
    list(APPEND props RESOURCE_GROUPS family:1 COST 1000)
  endif()
  gtest_discover_tests(${target}
    TEST_LIST ${target}_TESTS
    PROPERTIES ${props}
    DISCOVERY_TIMEOUT 60)
  if(env)
    foreach(setting IN LISTS env)
      if(NOT setting MATCHES "^[A-Za-z_][A-Za-z0-9_]*=" OR setting MATCHES "\\]==\\]")
        message(FATAL_ERROR "kavo_gtest(${target}): ENV takes NAME=value settings, not \"${setting}\"")
      endif()
    endforeach()
    set(env_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_env.cmake")
    file(WRITE "${env_file}"
      "if(${target}_TESTS)\n"
      "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_file}")
  endif()
endfunction()
