# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the notices do not name the Qt and the SQLite that the programs
# link, so that no installer ships notices of other versions:
#   cmake -DNOTICES=THIRD-PARTY-NOTICES/windows.txt -DQT_STAMP=<qt>/QUILLBRIDGE-QT
#         -DSQLITE_VERSION_FILE=<sqlite>/VERSION -P cmake/CheckNotices.cmake
# A stamp or version file that is not there (a Qt or SQLite from elsewhere)
# is not checked.
file(READ ${NOTICES} _notices)
set(_wanted)
if(EXISTS "${QT_STAMP}")
  file(STRINGS ${QT_STAMP} _stamp REGEX "^qt6-base ")
  string(REGEX REPLACE "^qt6-base ([^,]+),.*" "\\1" _qt "${_stamp}")
  list(APPEND _wanted "Qt 6 (qtbase) ${_qt}")
endif()
if(EXISTS "${SQLITE_VERSION_FILE}")
  file(STRINGS ${SQLITE_VERSION_FILE} _sqlite LIMIT_COUNT 1)
  list(APPEND _wanted "SQLite ${_sqlite}")
endif()
foreach(_name IN LISTS _wanted)
  string(FIND "${_notices}" "${_name}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "${NOTICES} does not name ${_name}, which the programs link: "
                        "run packaging/windows/make-notices and commit its result")
  endif()
endforeach()
