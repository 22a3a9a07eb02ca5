# kavo_gtest(<target> LABEL unit|integration|gui SOURCES ... [LIBS ...] [ENV VAR=value ...] [SERIAL|ALONE]
#            [SHARED regex] [COST n] [PLAIN_PCH])
# One GoogleTest executable; each test case becomes a ctest test with the label.
# SERIAL: the cases start the server family; ALONE: they also burn a core
# (see below); SHARED: the cases of an ALONE target whose names match the
# regular expression burn no core and run as SERIAL ones do. COST: the
# ctest cost of a SERIAL target's cases (1000 unless given), more for one
# whose cases take minutes, so that they start among the first (ALONE ones
# start before them all).
# gui tests run with the offscreen Qt platform.
#
# The ENV settings reach every test case of the target through a ctest
# include file of its own, read after the discovered tests: it sets their
# ENVIRONMENT to the whole list. (Passed among the discovery's PROPERTIES,
# the list would split into property arguments and only its first setting
# would be kept.)
find_package(GTest REQUIRED)
include(GoogleTest)

# The slots of the family pool (cmake/test-resources.json, which `make test`
# gives ctest): an ALONE test takes them all.
file(READ "${PROJECT_SOURCE_DIR}/cmake/test-resources.json" kavo_test_resources)
string(JSON KAVO_FAMILY_SLOTS GET "${kavo_test_resources}" local 0 family 0 slots)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/test-resources.json")

# The test programs' own sources are built without optimisation or debug
# information, and on precompiled headers: most of their compile time is
# the parsing of GoogleTest's and Qt's headers and the optimising of large
# test bodies, and the product code they test comes from the libraries,
# built as the build type says. Set KAVO_TEST_CXX_FLAGS empty to build them
# as the product code is built (to debug a test, say).
set(KAVO_TEST_CXX_FLAGS "-O0;-g0" CACHE STRING "Compile options of the test programs' own sources")
option(KAVO_TEST_PCH "Build the test programs on precompiled headers" ON)

# The headers every test program shares, precompiled once in a holder
# program of their own and reused by each test program. Reuse needs the
# same compile options on both sides, so the holder is built as a test
# program is (an executable, the same options, the same libraries); a
# precompiled header that the compiler finds unfit is ignored and the
# headers are read as text, so it can cost time, never a build.
set(KAVO_TEST_PCH_HEADERS
  <algorithm> <chrono> <cstdint> <cstring> <fstream> <functional> <map> <memory> <set>
  <sstream> <string> <thread> <unordered_map> <vector> <gtest/gtest.h> <gmock/gmock.h>)

function(kavo_test_pch_holder holder)
  set(src "${PROJECT_BINARY_DIR}/${holder}.cpp")
  if(NOT EXISTS "${src}")
    file(WRITE "${src}" "int main() { return 0; }\n")
  endif()
  add_executable(${holder} "${src}")
  set_target_properties(${holder} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${holder} PRIVATE ${ARGN} GTest::gtest GTest::gmock)
  target_compile_options(${holder} PRIVATE ${KAVO_TEST_CXX_FLAGS} -fPIC)
endfunction()

# Which holder a test program reuses: the one with Qt's widget headers for
# the desktop programs' tests (the program then links Qt's widgets, so that
# the headers are found should the compiler read them as text), the plain
# one for the rest and for a desktop test given PLAIN_PCH: one whose sources
# read server headers before any of Qt's (Qt's keyword macros, `slots` and
# the like, would change those headers).
function(kavo_test_pch target plain)
  if(NOT KAVO_TEST_PCH)
    return()
  endif()
  # Qt's libraries ask their users for position-independent code; every
  # test program is built so, whether it links them or not, so that one
  # precompiled header fits all.
  target_compile_options(${target} PRIVATE -fPIC)
  if(NOT plain AND TARGET Qt6::Widgets AND CMAKE_CURRENT_SOURCE_DIR MATCHES "/(client|tools)(/|$)")
    if(NOT TARGET kavo_test_pch_qt)
      kavo_test_pch_holder(kavo_test_pch_qt Qt6::Core Qt6::Gui Qt6::Widgets)
      target_precompile_headers(kavo_test_pch_qt PRIVATE ${KAVO_TEST_PCH_HEADERS} <QtWidgets>)
    endif()
    target_link_libraries(${target} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
    target_precompile_headers(${target} REUSE_FROM kavo_test_pch_qt)
  else()
    if(NOT TARGET kavo_test_pch_plain)
      kavo_test_pch_holder(kavo_test_pch_plain)
      target_precompile_headers(kavo_test_pch_plain PRIVATE ${KAVO_TEST_PCH_HEADERS})
    endif()
    target_precompile_headers(${target} REUSE_FROM kavo_test_pch_plain)
  endif()
endfunction()

# Sources that many test programs list, the window tests' GoogleTest entry
# (gui_main.cpp) and the client's transport-form encoder, are compiled once
# each, in an object library of their own that the programs link, instead of
# once in every program. Their usage requirements come from the libraries of
# the first program that lists them (they read only those libraries' headers).
function(kavo_shared_test_source source libs out_var)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${source}")
  string(MAKE_C_IDENTIFIER "kavo_shared_${rel}" obj)
  if(NOT TARGET ${obj})
    add_library(${obj} OBJECT "${source}")
    set_target_properties(${obj} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_include_directories(${obj} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${obj} PRIVATE ${libs} GTest::gtest)
    target_compile_options(${obj} PRIVATE ${KAVO_TEST_CXX_FLAGS} -fPIC)
  endif()
  set(${out_var} $<TARGET_OBJECTS:${obj}> PARENT_SCOPE)
endfunction()

function(kavo_gtest target)
  cmake_parse_arguments(KT "SERIAL;ALONE;PLAIN_PCH" "LABEL;COST;SHARED" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT KT_LABEL)
    set(KT_LABEL unit)
  endif()
  set(sources)
  foreach(source IN LISTS KT_SOURCES)
    get_filename_component(path "${source}" ABSOLUTE)
    get_filename_component(name "${path}" NAME)
    if(name STREQUAL "gui_main.cpp" OR path STREQUAL "${PROJECT_SOURCE_DIR}/client/net/kavo_transport.cpp")
      kavo_shared_test_source("${path}" "${KT_LIBS}" source)
    endif()
    list(APPEND sources "${source}")
  endforeach()
  # gtest_setup_guard.cpp: a suite whose set-up failed fails its tests
  # instead of having them counted as skipped. Built once, its object
  # linked into every test program (a static library would leave it out:
  # nothing refers to it, it only installs itself).
  if(NOT TARGET kavo_gtest_guard)
    add_library(kavo_gtest_guard OBJECT ${PROJECT_SOURCE_DIR}/testing/gtest_setup_guard.cpp)
    target_link_libraries(kavo_gtest_guard PRIVATE GTest::gtest)
    target_compile_options(kavo_gtest_guard PRIVATE ${KAVO_TEST_CXX_FLAGS} -fPIC)
  endif()
  add_executable(${target} ${sources} $<TARGET_OBJECTS:kavo_gtest_guard>)
  target_link_libraries(${target} PRIVATE ${KT_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${target} PRIVATE ${KAVO_TEST_CXX_FLAGS})
  kavo_test_pch(${target} "${KT_PLAIN_PCH}")
  # The moc unit of a test program holds only the moc code of its headers
  # (its sources include their own), mostly none: it is compiled without the
  # precompiled header, whose loading would be nearly all its time.
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp"
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  set(env ${KT_ENV})
  if(KT_LABEL STREQUAL "gui")
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  set(props LABELS ${KT_LABEL})
  # The tests that start the server family share the "family" pool of
  # cmake/test-resources.json, which `make test` gives ctest: SERIAL ones
  # take one of its slots, so that many families run at once at most; ALONE
  # ones burn a core and read the host's busy figures, so they take every
  # slot (no other family runs beside them) and one lock among themselves
  # (which holds when ctest runs without the pool too). A short unit or gui
  # test may run beside either, as on any busy machine. Their cost puts them
  # first where ctest has no timings of its own yet (a fresh clone), so that
  # the other tests fill the other cores while these run; a SERIAL one that
  # takes minutes goes first of all (COST): started last of them, it would
  # hold off the ALONE ones, which wait for every slot, while it ran.
  # The ALONE ones cost more than any other, so that they start first, one
  # after another, while the short tests run beside them: a SERIAL one
  # started before them would leave a slot free at a time only, and they
  # would wait for the last family test and run at the end with nothing
  # beside them.
  set(serial_cost 1000)
  if(KT_COST)
    set(serial_cost ${KT_COST})
  elseif(KT_ALONE)
    set(KT_COST 3000)
  else()
    set(KT_COST 1000)
  endif()
  #
  # The tests that start no family take two of ctest's processors (`make
  # test` runs ctest with twice as many as the host has): the short unit and
  # gui tests use their core all the while, and as many of them run at once
  # as there are cores; a family test mostly waits on its processes, so two
  # families and a gui test may run at once on two cores.
  if(KT_ALONE AND KT_SHARED)
    # groups, lock and cost set by case, below
  elseif(KT_ALONE)
    list(APPEND props RESOURCE_LOCK kavo_burn RESOURCE_GROUPS family:${KAVO_FAMILY_SLOTS} COST ${KT_COST})
  elseif(KT_SERIAL)
    list(APPEND props RESOURCE_GROUPS family:1 COST ${KT_COST})
  else()
    list(APPEND props PROCESSORS 2)
  endif()
  gtest_discover_tests(${target}
    TEST_LIST ${target}_TESTS
    PROPERTIES ${props}
    DISCOVERY_TIMEOUT 60)
  # The cases of an ALONE target that burn no core take one slot of the
  # pool, as SERIAL ones do, the others every slot and the lock: set once
  # the cases are known (ctest adds to a test's groups and locks, so each
  # case is given its own once).
  if(KT_ALONE AND KT_SHARED)
    if(KT_SHARED MATCHES "\\]==\\]")
      message(FATAL_ERROR "kavo_gtest(${target}): SHARED takes a regular expression without ]==]")
    endif()
    set(shared_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_shared.cmake")
    file(WRITE "${shared_file}"
      "foreach(t IN LISTS ${target}_TESTS)\n"
      "  if(t MATCHES [==[${KT_SHARED}]==])\n"
      "    set_tests_properties(\"\${t}\" PROPERTIES RESOURCE_GROUPS family:1 COST ${serial_cost})\n"
      "  else()\n"
      "    set_tests_properties(\"\${t}\" PROPERTIES RESOURCE_LOCK kavo_burn RESOURCE_GROUPS family:${KAVO_FAMILY_SLOTS} COST ${KT_COST})\n"
      "  endif()\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${shared_file}")
  endif()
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
