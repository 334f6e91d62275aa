# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, for std::thread and friends), linked statically so that the .exe
# files need no DLL beside them. The test programs run under Wine.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DQUILLBRIDGE_SQLITE_AMALGAMATION=build-windows/sqlite
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLBRIDGE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLBRIDGE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLBRIDGE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLBRIDGE_MINGW}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUILLBRIDGE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest, and the discovery of the tests after each build, run the test
# programs through Wine.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
endif()
