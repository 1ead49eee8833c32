# Install layout and ZIP package (cpack) of both builds; included last by the top CMakeLists,
# so every target of the tree exists.
#   Windows: HalvornZondUnpacker.exe, DulmLib.dll, zond.exe and an empty Projects/FileNames.list
#            in one folder (the name base's place beside the exe).
#   Linux:   bin/zond and lib/libDulmLib.so; zond finds the library in ../lib or beside itself.
# Run as a script (cmake -DBUILD=... -DPREFIX=... -DEXPECT=... -P Packaging.cmake) it installs
# the build into PREFIX and checks that exactly the EXPECT files arrived (the packaging test);
# for Windows (-DOBJDUMP=...) also that every DLL they import is installed or Windows' own;
# for Linux (-DRUN=bin/zond -DREADELF=...) that the installed program starts and finds its
# libraries by its own place only (check_runpath.cmake).

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)  # the policies of the project, also in script mode
endif()

# The DLLs that every Windows has; any other import must be shipped in the folder.
set(ZOND_SYSTEM_DLLS kernel32.dll user32.dll gdi32.dll comctl32.dll comdlg32.dll shell32.dll
  advapi32.dll msvcrt.dll)

function(zond_check_windows_imports prefix files)
  foreach(file IN LISTS files)
    if(NOT file MATCHES "\\.(exe|dll)$")
      continue()
    endif()
    execute_process(COMMAND ${OBJDUMP} -p ${prefix}/${file} OUTPUT_VARIABLE dump
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${OBJDUMP} -p ${file} failed")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
    foreach(import IN LISTS imports)
      string(REPLACE "DLL Name: " "" dll "${import}")
      string(TOLOWER "${dll}" dll_lower)
      if(NOT dll_lower IN_LIST ZOND_SYSTEM_DLLS AND NOT EXISTS ${prefix}/${dll})
        message(FATAL_ERROR "${file} imports ${dll}, which is neither installed nor Windows' own")
      endif()
    endforeach()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  file(REMOVE_RECURSE ${PREFIX})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
    OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmake --install ${BUILD} failed")
  endif()
  file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
  list(SORT installed)
  string(REPLACE "," ";" EXPECT "${EXPECT}")
  list(SORT EXPECT)
  if(NOT installed STREQUAL EXPECT)
    message(FATAL_ERROR "installed: ${installed}\nexpected: ${EXPECT}")
  endif()
  if(DEFINED EMPTY)
    file(SIZE ${PREFIX}/${EMPTY} empty_size)
    if(NOT empty_size EQUAL 0)
      message(FATAL_ERROR "${EMPTY} is not empty")
    endif()
  endif()
  if(DEFINED OBJDUMP)
    zond_check_windows_imports(${PREFIX} "${installed}")
  endif()
  if(DEFINED RUN)
    # The installed program must start from PREFIX alone: its library comes by its RPATH.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${PREFIX}/${RUN}
      --version RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(failed)
      message(FATAL_ERROR "installed ${RUN} --version failed: ${out}")
    endif()
    include(${CMAKE_CURRENT_LIST_DIR}/check_runpath.cmake)
    zond_check_run_path(${PREFIX}/${RUN} ${PREFIX}-work)
  endif()
  message(STATUS "installed as expected: ${installed}")
  return()
endif()

set(zond_installed)  # the files that the rules below install, for the packaging test
if(WIN32)
  install(TARGETS HalvornZondUnpacker zond RUNTIME DESTINATION .)
  # The DLL alone: its import library is of no use beside the programs.
  install(FILES $<TARGET_FILE:DulmLib> DESTINATION .)
  list(APPEND zond_installed HalvornZondUnpacker.exe zond.exe DulmLib.dll)
  # The name base's place: empty, so the tool starts without an error and the user adds names.
  set(zond_name_base ${CMAKE_BINARY_DIR}/packaging/FileNames.list)
  file(WRITE ${zond_name_base} "")
  install(FILES ${zond_name_base} DESTINATION Projects)
  list(APPEND zond_installed Projects/FileNames.list)
  set(CPACK_SYSTEM_NAME win32)
else()
  install(TARGETS zond RUNTIME DESTINATION bin)
  install(TARGETS DulmLib LIBRARY DESTINATION lib)
  list(APPEND zond_installed bin/zond lib/libDulmLib.so)
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME HalvornZondUnpacker)
set(CPACK_PACKAGE_VENDOR "Halvorn ZOND Unpacker contributors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Unpacker of Halvorn ZOND archives")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES TRUE)  # the zip carries no debugging symbols
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)

if(ZOND_TESTS)
  # A ';' would split the argument of the test's command: the list travels with ','.
  string(REPLACE ";" "," zond_expected "${zond_installed}")
  set(zond_install_test_args -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_BINARY_DIR}/install-test
    -DEXPECT=${zond_expected})
  if(WIN32)
    find_program(ZOND_OBJDUMP NAMES ${ZOND_MINGW_PREFIX}-objdump objdump)
    list(APPEND zond_install_test_args -DEMPTY=Projects/FileNames.list -DOBJDUMP=${ZOND_OBJDUMP})
  else()
    find_program(ZOND_READELF readelf REQUIRED)
    list(APPEND zond_install_test_args -DRUN=bin/zond -DREADELF=${ZOND_READELF})
  endif()
  add_test(NAME packaging.install_tree
    COMMAND ${CMAKE_COMMAND} ${zond_install_test_args} -P ${CMAKE_CURRENT_LIST_FILE})
endif()

if(ZOND_TESTS AND NOT WIN32)
  # The build tree's zond loads no library from the build folder or the current folder (the
  # installed copy is checked by the install test).
  add_test(NAME packaging.run_path
    COMMAND ${CMAKE_COMMAND} -DREADELF=${ZOND_READELF} -DPROGRAM=$<TARGET_FILE:zond>
            -DWORK=${CMAKE_BINARY_DIR}/run-path-test -P ${CMAKE_CURRENT_LIST_DIR}/check_runpath.cmake)
endif()
