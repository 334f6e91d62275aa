# SPDX-License-Identifier: GPL-3.0-or-later
# The test that the manual page says what the program says: every line of
# PROGRAM --help and --version appears in PAGE, word for word once the roff
# markup is taken out, and both name the licence.
#   cmake -DPROGRAM=build/bin/quillbridge-cli -DPAGE=build/man/quillbridge-cli.1 -P CheckManPage.cmake

# The text with its runs of white space made one blank, and the characters
# that CMake's lists treat specially (";", "[", "]") replaced, so that the
# lines can be split into a list.
function(plain_words text out)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REPLACE "\"" "" text "${text}")
  string(REGEX REPLACE "[ \t]+" " " text "${text}")
  string(REGEX REPLACE " *\n *" "\n" text "${text}")
  string(STRIP "${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(program_output option out)
  execute_process(COMMAND ${PROGRAM} ${option} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${option} ended with ${status}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

program_output(--help help)
program_output(--version version)

# The page as the reader sees it, on one line: comments and request names
# dropped (their arguments kept), the escapes help2man writes undone.
file(READ ${PAGE} page)
set(page_source "${page}")
string(REGEX REPLACE "(^|\n)\\.\\\\\"[^\n]*" "\\1" page "${page}")
string(REGEX REPLACE "(^|\n)\\.[A-Za-z]+" "\\1" page "${page}")
string(REGEX REPLACE "\\\\f[BIRP]" "" page "${page}")
string(REGEX REPLACE "\\\\[,/&]" "" page "${page}")
string(REPLACE "\\-" "-" page "${page}")
string(REPLACE "\\(co" "(C)" page "${page}")
string(REPLACE "\\e" "\\" page "${page}")
plain_words("${page}" page)
string(REPLACE "\n" " " page " ${page} ")

plain_words("${help}\n${version}" said)
string(REPLACE "\n" ";" lines "${said}")
set(missing "")
foreach(line IN LISTS lines)
  # help2man turns "Usage:" into the SYNOPSIS and "Options:" into OPTIONS.
  string(REGEX REPLACE "^Usage: " "" line "${line}")
  if(line STREQUAL "" OR line MATCHES "^[A-Za-z]+:$")
    continue()
  endif()
  string(FIND "${page}" " ${line} " at)
  if(at EQUAL -1)
    string(APPEND missing "\n  ${line}")
  endif()
endforeach()
if(missing)
  string(REPLACE "<semicolon>" ";" missing "${missing}")
  string(REPLACE "<open>" "[" missing "${missing}")
  string(REPLACE "<close>" "]" missing "${missing}")
  message(FATAL_ERROR "${PAGE} lacks these lines of ${PROGRAM} --help and --version:${missing}")
endif()

# The sections a reader looks for besides those help2man makes of --help.
foreach(section ENVIRONMENT FILES "EXIT STATUS" EXAMPLES)
  if(NOT page_source MATCHES "\n\\.SH \"?${section}\"?\n")
    message(FATAL_ERROR "${PAGE} has no section ${section}")
  endif()
endforeach()

if(NOT version MATCHES "GPL-3\\.0-or-later")
  message(FATAL_ERROR "${PROGRAM} --version does not name the licence:\n${version}")
endif()
string(STRIP "${help}" help)
if(NOT help MATCHES "GPL-3\\.0-or-later[^\n]*$")
  message(FATAL_ERROR "${PROGRAM} --help does not name the licence at its end:\n${help}")
endif()
