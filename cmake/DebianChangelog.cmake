# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the Debian package's changelog (the format of deb-changelog(5)) from
# CHANGELOG.md, whose form it checks:
#   ## VERSION (YYYY-MM-DD)    or    ## VERSION (unreleased)
#   - an item, whose further lines
#     are indented by two blanks
# Text before the first heading is the file's introduction. The newest
# version must be the project's, and only it may be unreleased: it gets the
# distribution UNRELEASED and the time of the build (SOURCE_DATE_EPOCH when
# set).
#   cmake -DCHANGELOG=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=quillbridge \
#         -DVERSION=1.2.3 "-DMAINTAINER=Name <address>" -P DebianChangelog.cmake

# "Sun, 20 Dec 2026 00:00:00 +0000" for "2026-12-20": the weekday by
# Sakamoto's method.
function(debian_date iso out)
  string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" _ "${iso}")
  if(NOT CMAKE_MATCH_0)
    message(FATAL_ERROR "${CHANGELOG}: \"${iso}\" is not a date of the form YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  math(EXPR month "${CMAKE_MATCH_2}")  # without the leading zero
  set(day ${CMAKE_MATCH_3})
  if(month LESS 1 OR month GREATER 12)
    message(FATAL_ERROR "${CHANGELOG}: \"${iso}\" has no month ${month}")
  endif()
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${index} month_name)
  set(${out} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

foreach(variable CHANGELOG OUTPUT PACKAGE VERSION MAINTAINER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "DebianChangelog.cmake needs -D${variable}=...")
  endif()
endforeach()

file(READ ${CHANGELOG} text)
# CMake's lists would split at ";" and group at "[" and "]".
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "[" "<open>" text "${text}")
string(REPLACE "]" "<close>" text "${text}")
string(REPLACE "`" "" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(result "")
set(entry_open FALSE)  # a heading was met, its closing line not yet written
set(trailer "")
set(items 0)
set(number 0)
set(versions "")
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line MATCHES "^## ([^ ]+) \\(([^)]+)\\)$")
    set(version ${CMAKE_MATCH_1})
    set(when ${CMAKE_MATCH_2})
    if(entry_open)
      if(items EQUAL 0)
        message(FATAL_ERROR "${CHANGELOG}:${number}: the version before ${version} lists nothing")
      endif()
      string(APPEND result "\n${trailer}\n\n")
    endif()
    if(when STREQUAL "unreleased")
      if(versions)
        message(FATAL_ERROR "${CHANGELOG}:${number}: only the newest version may be unreleased")
      endif()
      set(distribution UNRELEASED)
      string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    else()
      set(distribution unstable)
      debian_date("${when}" date)
    endif()
    list(APPEND versions ${version})
    string(APPEND result "${PACKAGE} (${version}) ${distribution}; urgency=medium\n\n")
    set(trailer " -- ${MAINTAINER}  ${date}")
    set(entry_open TRUE)
    set(items 0)
  elseif(NOT entry_open)
    # the introduction
  elseif(line MATCHES "^- (.+)$")
    string(APPEND result "  * ${CMAKE_MATCH_1}\n")
    math(EXPR items "${items} + 1")
  elseif(line MATCHES "^  ([^ ].*)$" AND items GREATER 0)
    string(APPEND result "    ${CMAKE_MATCH_1}\n")
  elseif(line STREQUAL "")
  else()
    message(FATAL_ERROR "${CHANGELOG}:${number}: neither a version heading (## VERSION (YYYY-MM-DD)), "
                        "an item (- ...) nor an item's further line (indented by two blanks):\n${line}")
  endif()
endforeach()
if(NOT entry_open OR items EQUAL 0)
  message(FATAL_ERROR "${CHANGELOG}: no version with items")
endif()
string(APPEND result "\n${trailer}\n")

list(GET versions 0 newest)
if(NOT newest STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the newest version is ${newest}, but the project's is ${VERSION} "
                      "(project() in CMakeLists.txt): a new version needs its heading and items")
endif()

string(REPLACE "<semicolon>" ";" result "${result}")
string(REPLACE "<open>" "[" result "${result}")
string(REPLACE "<close>" "]" result "${result}")
file(WRITE ${OUTPUT} "${result}")
