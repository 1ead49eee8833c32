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
      message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps")
    endif()
    file(CREATE_LINK /usr/include/${dir} ${ZOND_HEADER_ONLY_DIR}/${dir} SYMBOLIC)
  endforeach()
  target_include_directories(zond_header_only SYSTEM INTERFACE ${ZOND_HEADER_ONLY_DIR})
endif()
