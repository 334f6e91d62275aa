# SPDX-License-Identifier: GPL-3.0-or-later
# Installation (`cmake --install`) and the Debian package (`make package`).
include(GNUInstallDirs)

install(TARGETS quillbridge quillbridge-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/quillbridge.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS QUILLBRIDGE_ICON_SIZES)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/quillbridge-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME quillbridge.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/quillbridge.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts an IncrediMail message store into .eml files")
# CPack puts the summary first, indents these lines and makes the empty one
# " .". Debian wants them at most 80 characters long, and none may begin with
# a "." (which would be a control line).
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Quillbridge rescues the mail of the old IncrediMail mail client. It reads\n"
  "an IncrediMail message store (the Containers.db database, the .imm mailbox\n"
  "files and the Attachments folder, copied from the old Windows PC) and\n"
  "writes every message as an .eml file, one folder per mailbox, with its\n"
  "attachments put back in. Most mail programs can import .eml files. The\n"
  "store is left unchanged.\n"
  "\n"
  "The package holds the desktop window (quillbridge) and the console tool\n"
  "(quillbridge-cli).")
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
