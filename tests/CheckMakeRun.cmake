# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when `make run` would build more than the programs it starts: its
# dry run (make -n, which runs nothing) must build the target "programs" and
# nothing else.
#   cmake -DSOURCE=. -DBUILD=build -P CheckMakeRun.cmake
find_program(MAKE_PROGRAM make REQUIRED)
execute_process(COMMAND ${MAKE_PROGRAM} -n -C ${SOURCE} run BUILD_DIR=${BUILD} DISPLAY= WAYLAND_DISPLAY=
                OUTPUT_VARIABLE commands RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make -n run ended with ${status}:\n${commands}")
endif()
string(REPLACE ";" "<semicolon>" commands "${commands}")
string(REPLACE "\n" ";" lines "${commands}")
set(builds 0)
foreach(line IN LISTS lines)
  if(line MATCHES "cmake --build ")
    math(EXPR builds "${builds} + 1")
    if(NOT line MATCHES "--target programs")
      message(FATAL_ERROR "make run builds more than the programs:\n  ${line}")
    endif()
  endif()
endforeach()
if(NOT builds EQUAL 1)
  message(FATAL_ERROR "make run builds ${builds} times, not once:\n${commands}")
endif()
