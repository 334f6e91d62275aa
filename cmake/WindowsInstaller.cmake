# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer (`make windows-installer`):
# quillbridge-setup-<version>.exe in the build tree, made by makensis from
# packaging/windows/quillbridge.nsi with the three programs stripped of their
# debug information, the licence and the notices of what the programs link.
# The programs must need nothing beside them: only with a static Qt (the
# cross build's), and a strip of the target's.
find_package(Qt6 REQUIRED COMPONENTS Core)
get_target_property(_qt_type Qt6::Core TYPE)
find_program(QUILLBRIDGE_MAKENSIS makensis)
if(NOT _qt_type STREQUAL "STATIC_LIBRARY" OR NOT CMAKE_STRIP OR NOT QUILLBRIDGE_MAKENSIS)
  message(STATUS "No target windows-installer: it needs a static Qt, a strip and makensis (nsis)")
  return()
endif()

set(_stage ${CMAKE_BINARY_DIR}/installer)
set(QUILLBRIDGE_SETUP ${CMAKE_BINARY_DIR}/quillbridge-setup-${PROJECT_VERSION}.exe)
set(_nsi ${PROJECT_SOURCE_DIR}/packaging/windows/quillbridge.nsi)

add_custom_command(OUTPUT ${QUILLBRIDGE_SETUP}
  COMMAND ${CMAKE_COMMAND} -DNOTICES=${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES/windows.txt
          -DQT_STAMP=${Qt6_DIR}/../../../QUILLBRIDGE-QT
          -DSQLITE_VERSION_FILE=${QUILLBRIDGE_SQLITE_AMALGAMATION}/VERSION
          -P ${PROJECT_SOURCE_DIR}/cmake/CheckNotices.cmake
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_stage}
  COMMAND ${CMAKE_STRIP} -o ${_stage}/quillbridge-assistant.exe $<TARGET_FILE:quillbridge-assistant>
  COMMAND ${CMAKE_STRIP} -o ${_stage}/quillbridge.exe $<TARGET_FILE:quillbridge>
  COMMAND ${CMAKE_STRIP} -o ${_stage}/quillbridge-cli.exe $<TARGET_FILE:quillbridge-cli>
  # Windows' own editors of old show a text with LF line ends as one line.
  COMMAND ${CMAKE_COMMAND} -DFROM=${PROJECT_SOURCE_DIR}/LICENSE -DTO=${_stage}/LICENSE.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/CopyWithCrlf.cmake
  COMMAND ${CMAKE_COMMAND} -DFROM=${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES/windows.txt
          -DTO=${_stage}/THIRD-PARTY-NOTICES.txt -P ${PROJECT_SOURCE_DIR}/cmake/CopyWithCrlf.cmake
  COMMAND ${QUILLBRIDGE_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${_stage}
          -DICON=${PROJECT_SOURCE_DIR}/resources/quillbridge-assistant.ico -DOUTFILE=${QUILLBRIDGE_SETUP} ${_nsi}
  DEPENDS quillbridge-assistant quillbridge quillbridge-cli ${_nsi} ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES/windows.txt ${PROJECT_SOURCE_DIR}/cmake/CopyWithCrlf.cmake
          ${PROJECT_SOURCE_DIR}/cmake/CheckNotices.cmake
          ${PROJECT_SOURCE_DIR}/resources/quillbridge-assistant.ico
  COMMENT "Making the installer quillbridge-setup-${PROJECT_VERSION}.exe"
  VERBATIM)
add_custom_target(windows-installer DEPENDS ${QUILLBRIDGE_SETUP})
