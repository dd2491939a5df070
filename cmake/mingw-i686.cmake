# Windows 32-bit, cross-compiled with Debian's MinGW-w64 toolchain (POSIX threads).
set(TARNWICK_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# Test executables run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
