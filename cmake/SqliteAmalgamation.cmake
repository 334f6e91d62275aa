# SPDX-License-Identifier: GPL-3.0-or-later
# SQLite compiled into the program from its amalgamation, for builds that
# have no libsqlite3 to link (Windows). The folder holds sqlite3.c and
# sqlite3.h; scripts/sqlite-amalgamation makes one from Debian's source
# package. The target stands in for find_package(SQLite3)'s SQLite::SQLite3.
set(_sqlite_dir ${QUILLBRIDGE_SQLITE_AMALGAMATION})
if(NOT EXISTS ${_sqlite_dir}/sqlite3.c OR NOT EXISTS ${_sqlite_dir}/sqlite3.h)
  message(FATAL_ERROR "QUILLBRIDGE_SQLITE_AMALGAMATION: no sqlite3.c and sqlite3.h in ${_sqlite_dir}")
endif()

add_library(quillbridge_sqlite STATIC ${_sqlite_dir}/sqlite3.c)
# SQLite's own code: compiled as its authors build it, without our warnings.
target_include_directories(quillbridge_sqlite SYSTEM PUBLIC ${_sqlite_dir})
set_target_properties(quillbridge_sqlite PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_library(SQLite::SQLite3 ALIAS quillbridge_sqlite)
