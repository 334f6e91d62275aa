# SPDX-License-Identifier: GPL-3.0-or-later
# Instrumented builds. Both options apply to every target of the project, so
# whatever is added later (the window, its tests) is instrumented as well.
#   QUILLBRIDGE_SANITIZE  AddressSanitizer (with LeakSanitizer) and
#                         UndefinedBehaviorSanitizer; any finding aborts.
#   QUILLBRIDGE_FUZZERS   also the coverage that libFuzzer needs, and the
#                         fuzz targets of fuzz/ (clang only).
#   QUILLBRIDGE_THREAD_SANITIZE  ThreadSanitizer, for the worker threads that
#                         write messages; it cannot be combined with the two
#                         above.
option(QUILLBRIDGE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QUILLBRIDGE_FUZZERS "Build the libFuzzer targets (clang); implies QUILLBRIDGE_SANITIZE" OFF)
option(QUILLBRIDGE_THREAD_SANITIZE "Build with ThreadSanitizer" OFF)

if(QUILLBRIDGE_THREAD_SANITIZE)
  if(QUILLBRIDGE_SANITIZE OR QUILLBRIDGE_FUZZERS)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(QUILLBRIDGE_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUILLBRIDGE_FUZZERS needs clang (configure with CXX=clang++ CC=clang)")
  endif()
  set(QUILLBRIDGE_SANITIZE ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(QUILLBRIDGE_SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "QUILLBRIDGE_SANITIZE is for gcc and clang")
  endif()
  # -fno-sanitize-recover makes undefined behaviour abort like a memory error,
  # so that a finding fails the test that met it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
