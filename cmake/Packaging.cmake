# Install layout and packages (cpack) of both builds; included last by the top CMakeLists,
# so every target of the tree exists.
#   Windows: HalvornZondUnpacker.exe, DulmLib.dll, zond.exe, an empty Projects/FileNames.list
#            (the name base's place beside the exe) and README.txt in one folder; a .zip.
#   Linux:   bin/zond, lib/TRIPLET/zond/libDulmLib.so (found through zond's RPATH), the man
#            page, the bash and zsh completions and share/doc/zond; a .deb and a .tar.gz.
# Run as a script (cmake -DBUILD=... -DPREFIX=... -DEXPECT=... -P Packaging.cmake) it installs
# the build into PREFIX and checks that exactly the EXPECT files arrived (the packaging test);
# for Windows (-DOBJDUMP=...) also that every DLL they import is installed or Windows' own
# (and -DCRLF=FILE that a text file has Windows' line breaks);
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
  if(DEFINED CRLF)
    # Every line break of this text file is CR LF.
    file(READ ${PREFIX}/${CRLF} text HEX)
    string(REGEX MATCHALL "(..)" bytes "${text}")
    set(previous "")
    foreach(byte IN LISTS bytes)
      if(byte STREQUAL "0a" AND NOT previous STREQUAL "0d")
        message(FATAL_ERROR "${CRLF} has a line break without CR")
      endif()
      set(previous ${byte})
    endforeach()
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
set(zond_packaging ${CMAKE_SOURCE_DIR}/packaging)
set(ZOND_MAINTAINER "Halvorn ZOND Unpacker maintainers <maintainers@users.noreply.c-seed-046aaf05.example>"
  CACHE STRING "The packages' maintainer, as Name <address>")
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
  # README.txt with Windows' line breaks, for Notepad of any age.
  set(ZOND_VERSION ${PROJECT_VERSION})
  configure_file(${zond_packaging}/windows/README.txt ${CMAKE_BINARY_DIR}/packaging/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)
  list(APPEND zond_installed README.txt)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_GENERATOR ZIP)
else()
  # The Debian layout under the prefix: the program, its private library in the folder
  # ZOND_PRIVATE_LIB_DIR (lib/TRIPLET/zond, named in the top CMakeLists.txt with the run path:
  # it is no system library, has no soname and one symbol and is swappable by the user; it
  # stays outside the linker's folders, so the package needs no ldconfig), the man page, the
  # completions and the package's documents.
  install(TARGETS zond RUNTIME DESTINATION bin)
  install(TARGETS DulmLib LIBRARY DESTINATION ${ZOND_PRIVATE_LIB_DIR} NAMELINK_SKIP)
  list(APPEND zond_installed bin/zond ${ZOND_PRIVATE_LIB_DIR}/libDulmLib.so)
  find_program(ZOND_GZIP gzip REQUIRED)
  set(zond_generated ${CMAKE_BINARY_DIR}/packaging)
  # Man page and changelog carry the version; both are gzipped as Debian ships them (-n: no
  # name or time stamp inside, so the same sources give the same bytes).
  set(ZOND_VERSION ${PROJECT_VERSION})
  configure_file(${ZOND_MAN_PAGE_SOURCE} ${zond_generated}/zond.1 @ONLY)
  configure_file(${zond_packaging}/debian/changelog.in ${zond_generated}/changelog @ONLY)
  foreach(doc zond.1 changelog)
    add_custom_command(OUTPUT ${zond_generated}/${doc}.gz
      COMMAND ${ZOND_GZIP} -9nc ${zond_generated}/${doc} > ${zond_generated}/${doc}.gz
      DEPENDS ${zond_generated}/${doc} VERBATIM)
  endforeach()
  add_custom_target(zond_documents ALL
    DEPENDS ${zond_generated}/zond.1.gz ${zond_generated}/changelog.gz)
  install(FILES ${zond_generated}/zond.1.gz DESTINATION share/man/man1)
  install(FILES ${ZOND_BASH_COMPLETION} DESTINATION share/bash-completion/completions
    RENAME zond)
  install(FILES ${ZOND_ZSH_COMPLETION} DESTINATION share/zsh/vendor-completions)
  install(FILES ${zond_generated}/changelog.gz ${zond_packaging}/debian/copyright
    DESTINATION share/doc/zond)
  list(APPEND zond_installed share/man/man1/zond.1.gz share/bash-completion/completions/zond
    share/zsh/vendor-completions/_zond share/doc/zond/changelog.gz share/doc/zond/copyright)
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_PACKAGE_NAME HalvornZondUnpacker)
set(CPACK_PACKAGE_VENDOR "Halvorn ZOND Unpacker contributors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Unpacker of Halvorn ZOND archives")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES TRUE)  # no package carries debugging symbols
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGE_CONTACT "${ZOND_MAINTAINER}")

# The .deb: zond_VERSION_ARCH.deb, its dependencies found by dpkg-shlibdeps in the files.
set(CPACK_DEBIAN_PACKAGE_NAME zond)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZOND_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# zond mount as a user other than root mounts through fusermount3.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fuse3)
# The summary line comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "zond lists, unpacks, hashes, packs and verifies the game archives of
Halvorn (.zond files). Archives store only a hash of each path; names come
from a name base, one path per line. Unpacking runs on all cores, writes
every file atomically and never writes outside its output folder. zond mount
shows an archive as a read-only file system (FUSE); zond diff compares two
archives.")
include(CPack)

if(ZOND_TESTS)
  # A ';' would split the argument of the test's command: the list travels with ','.
  string(REPLACE ";" "," zond_expected "${zond_installed}")
  set(zond_install_test_args -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_BINARY_DIR}/install-test
    -DEXPECT=${zond_expected})
  if(WIN32)
    find_program(ZOND_OBJDUMP NAMES ${ZOND_MINGW_PREFIX}-objdump objdump)
    list(APPEND zond_install_test_args -DEMPTY=Projects/FileNames.list -DCRLF=README.txt
      -DOBJDUMP=${ZOND_OBJDUMP})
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
