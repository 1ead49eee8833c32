# Cross-compiles for 32-bit Windows with Debian's mingw-w64 i686 toolchain (posix threads).
# Test programs run under Wine, each inside its own virtual X display (scripts/wine-run).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZOND_MINGW_PREFIX i686-w64-mingw32)

set(CMAKE_C_COMPILER   ${ZOND_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZOND_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${ZOND_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZOND_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
