# Cross-compiling the Windows programs with MinGW-w64 (Debian's mingw-w64):
# 32-bit, posix threads (std::thread, std::mutex), the C and C++ runtime
# linked statically, so that an .exe needs no DLL beyond Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(RV_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${RV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${RV_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RV_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 arithmetic: with the x87 unit's 80-bit intermediates a date serial
# computed twice need not compare equal to itself. Every processor Windows
# still runs on has SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs the test programs under 32-bit Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
