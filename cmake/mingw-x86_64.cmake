# Windows 64-bit, cross-compiled with Debian's MinGW-w64 toolchain (POSIX threads): the
# test build where the kernel runs no 32-bit programs, so that 32-bit Wine cannot start.
set(TARNWICK_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# Test executables run under 64-bit Wine itself: Debian's wine command starts
# the 32-bit loader whenever it is installed.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
