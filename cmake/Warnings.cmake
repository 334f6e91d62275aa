# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings for the project's own targets.
function(quillbridge_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  endif()
endfunction()
