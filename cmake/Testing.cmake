# GoogleTest: Debian's built libraries (libgtest-dev, libgmock-dev) through their CMake package
# natively; for the cross build, and where that package is missing, built here from the sources
# of Debian's googletest package.
# zond_add_test(NAME SOURCES... LIBS ...): one test program. Natively every test case is its own
# ctest test; under Wine each program runs once as a whole (each Wine start costs a second).
find_package(GTest CONFIG QUIET)
if(NOT TARGET GTest::gmock)
  if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest is missing (googletest, libgtest-dev, libgmock-dev): run "
            "scripts/install-deps all, or configure with -DZOND_TESTS=OFF to build without the tests")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
include(GoogleTest)

function(zond_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  else()
    gtest_discover_tests(${name} EXTRA_ARGS ${T_ARGS} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
