# Third-party pieces, all from Debian's packages: zlib, GoogleTest, and the header-only CLI11
# and nlohmann-json. Each comes through its own CMake package where the system has one (the
# native build); the cross build sees none of the host's packages (its toolchain file hides
# them on purpose) and takes Debian's paths instead.
if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

# zond_header_only: CLI11 and nlohmann-json for the command line.
add_library(zond_header_only INTERFACE)
find_package(CLI11 CONFIG QUIET)
find_package(nlohmann_json CONFIG QUIET)
if(CLI11_FOUND AND nlohmann_json_FOUND)
  target_link_libraries(zond_header_only INTERFACE CLI11::CLI11 nlohmann_json::nlohmann_json)
else()
  # The host's include folder must not be put on the cross include path whole (its C library
  # headers would leak in): expose just these two folders through links in a folder of ours.
  set(ZOND_HEADER_ONLY_DIR ${CMAKE_BINARY_DIR}/header-only)
  file(MAKE_DIRECTORY ${ZOND_HEADER_ONLY_DIR})
  foreach(dir CLI nlohmann)
    if(NOT EXISTS /usr/include/${dir})
      message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps zond")
    endif()
    file(CREATE_LINK /usr/include/${dir} ${ZOND_HEADER_ONLY_DIR}/${dir} SYMBOLIC)
  endforeach()
  target_include_directories(zond_header_only SYSTEM INTERFACE ${ZOND_HEADER_ONLY_DIR})
endif()

# zond_fast_inflater: ISA-L (libisal-dev), the fast inflater of the native build. Debian ships
# no CMake package or mingw build of it: found by header and library; the cross build goes
# without (zlib alone, the same code with the fast path compiled out).
add_library(zond_fast_inflater INTERFACE)
if(NOT WIN32)
  find_path(ZOND_ISAL_INCLUDE_DIR isa-l/igzip_lib.h)
  find_library(ZOND_ISAL_LIBRARY isal)
  if(NOT ZOND_ISAL_INCLUDE_DIR OR NOT ZOND_ISAL_LIBRARY)
    message(FATAL_ERROR "ISA-L (libisal-dev) is missing: run scripts/install-deps zond")
  endif()
  target_include_directories(zond_fast_inflater SYSTEM INTERFACE ${ZOND_ISAL_INCLUDE_DIR})
  target_link_libraries(zond_fast_inflater INTERFACE ${ZOND_ISAL_LIBRARY})
  target_compile_definitions(zond_fast_inflater INTERFACE ZOND_HAVE_FAST_INFLATER)
  # Its name and version for `zond --version` (cli/CMakeLists.txt), from its header.
  file(STRINGS ${ZOND_ISAL_INCLUDE_DIR}/isa-l.h ZOND_ISAL_VERSION_LINES
       REGEX "^#define ISAL_(MAJOR|MINOR|PATCH)_VERSION [0-9]+")
  set(ZOND_ISAL_VERSION "")
  foreach(line IN LISTS ZOND_ISAL_VERSION_LINES)
    string(REGEX REPLACE ".* ([0-9]+)$" "\\1" number "${line}")
    list(APPEND ZOND_ISAL_VERSION ${number})
  endforeach()
  list(JOIN ZOND_ISAL_VERSION "." ZOND_ISAL_VERSION)
  set(ZOND_FAST_INFLATER_VERSION "ISA-L ${ZOND_ISAL_VERSION}")
endif()
