# Cross build for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686). Tests run under
# Wine through cmake/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VELORIN_MINGW_PREFIX i686-w64-mingw32)

# std::thread and std::mutex need the POSIX threading model; the win32 one lacks them in GCC 12.
find_program(VELORIN_MINGW_CXX NAMES ${VELORIN_MINGW_PREFIX}-g++-posix ${VELORIN_MINGW_PREFIX}-g++
             REQUIRED)
find_program(VELORIN_MINGW_CC NAMES ${VELORIN_MINGW_PREFIX}-gcc-posix ${VELORIN_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${VELORIN_MINGW_CXX})
if(VELORIN_MINGW_CC)
    set(CMAKE_C_COMPILER ${VELORIN_MINGW_CC})
endif()
set(CMAKE_RC_COMPILER ${VELORIN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELORIN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe/.scr: no MinGW runtime DLLs to ship beside it, and zlib (for
# velorin-frames) linked in from libz.a rather than needing zlib1.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(ZLIB_USE_STATIC_LIBS ON)
# A build configured before then still has the import library in its cache: look again.
if(ZLIB_LIBRARY_RELEASE MATCHES "\\.dll\\.a$")
    unset(ZLIB_LIBRARY_RELEASE CACHE)
endif()

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
