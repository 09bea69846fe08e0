# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix). The
# windows presets reach it through windows.cmake, which puts Qt for Windows in front of it when
# there is one: cmake --preset windows && cmake --build --preset windows
# CTest runs the test programs through Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORNIC_MINGW_TRIPLE x86_64-w64-mingw32)
# The -posix compilers: their libstdc++ has std::thread and friends, which the -win32 ones lack.
set(CMAKE_C_COMPILER ${VORNIC_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORNIC_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VORNIC_MINGW_TRIPLE}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VORNIC_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib is linked in; so is the compiler's runtime of every program without Qt (vornic_build_flags
# in CMakeLists.txt), leaving those programs only DLLs that come with Windows itself.
set(ZLIB_USE_STATIC_LIBS ON)

# CTest starts the Windows test programs through Wine, by way of scripts/wine-run, which keeps
# each start from failing now and then. Debian's wine64 keeps its loader out of PATH;
# scripts/test-windows gives it a prefix of its own and a quiet log.
find_program(VORNIC_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VORNIC_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
endif()
