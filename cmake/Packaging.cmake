# SPDX-License-Identifier: GPL-3.0-or-later
# Installation (`cmake --install`) and the Debian package (`make package`).
include(GNUInstallDirs)

install(TARGETS quillbridge-assistant quillbridge quillbridge-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Each window has its desktop entry and its icon.
foreach(program quillbridge-assistant quillbridge)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/${program}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size IN LISTS QUILLBRIDGE_ICON_SIZES)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/${program}-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${program}.png)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/resources/${program}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endforeach()

# What software centres show of the assistant (AppStream), under an ID made
# of the maker's host backwards (corvane-it.example:
# example.corvane_it.quillbridge_assistant).
string(REPLACE "." ";" _host_parts "${QUILLBRIDGE_MAKER_HOST}")
list(REVERSE _host_parts)
list(JOIN _host_parts "." QUILLBRIDGE_APPSTREAM_DEVELOPER)
string(REPLACE "-" "_" QUILLBRIDGE_APPSTREAM_DEVELOPER "${QUILLBRIDGE_APPSTREAM_DEVELOPER}")
set(QUILLBRIDGE_APPSTREAM_ID "${QUILLBRIDGE_APPSTREAM_DEVELOPER}.quillbridge_assistant")
string(TIMESTAMP QUILLBRIDGE_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/appstream/quillbridge-assistant.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/appstream/${QUILLBRIDGE_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/appstream/${QUILLBRIDGE_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(QUILLBRIDGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quillbridge)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${QUILLBRIDGE_DOC_DIR})
# What the README links to for people who use the programs.
install(FILES ${PROJECT_SOURCE_DIR}/docs/console.md ${PROJECT_SOURCE_DIR}/docs/imap.md
              ${PROJECT_SOURCE_DIR}/docs/mail-programs.md ${PROJECT_SOURCE_DIR}/docs/main-window.png
        DESTINATION ${QUILLBRIDGE_DOC_DIR}/docs)
if(NOT WIN32)
  add_subdirectory(man)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillbridge)
set(CPACK_PACKAGE_VENDOR "Corvane IT")
set(CPACK_PACKAGE_CONTACT "Corvane IT <${QUILLBRIDGE_CONTACT_ADDRESS}>")
set(CPACK_PACKAGE_HOMEPAGE_URL "http://${QUILLBRIDGE_MAKER_HOST}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "moves IncrediMail mail to Gmail, IMAP accounts and mail files")
# CPack puts the summary first, indents these lines and makes the empty one
# " .". Debian wants them at most 80 characters long, and none may begin with
# a "." (which would be a control line).
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Quillbridge rescues the mail of the old IncrediMail mail client. It reads\n"
  "an IncrediMail message store (the Containers.db database, the .imm mailbox\n"
  "files and the Attachments folder, copied from the old Windows PC) and\n"
  "puts every message, with its attachments put back in, into a Gmail or\n"
  "other IMAP account, or writes it as .eml files, mbox files or Maildir\n"
  "folders. The store is left unchanged.\n"
  "\n"
  "The package holds Quillbridge Assistant (quillbridge-assistant), a window\n"
  "that finds the stores and moves the mail in four steps; the console tool\n"
  "(quillbridge-cli); and the window quillbridge, which writes .eml files.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows' layout is made for Arial's metrics; the web links need a
# desktop "open" action.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
if(NOT WIN32)
  include(cmake/DebianPackage.cmake)
endif()
include(CPack)
