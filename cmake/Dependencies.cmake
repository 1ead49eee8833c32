# Third-party pieces, all from Debian's packages: zlib, GoogleTest (built from its sources),
# and the header-only CLI11 and nlohmann-json.
if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

# CLI11 and nlohmann-json live in the host's include folder, which the cross toolchain hides on
# purpose; expose just those two folders through links in a folder of our own.
set(ZOND_HEADER_ONLY_DIR ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${ZOND_HEADER_ONLY_DIR})
foreach(dir CLI nlohmann)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${ZOND_HEADER_ONLY_DIR}/${dir} SYMBOLIC)
endforeach()
add_library(zond_header_only INTERFACE)
target_include_directories(zond_header_only SYSTEM INTERFACE ${ZOND_HEADER_ONLY_DIR})
