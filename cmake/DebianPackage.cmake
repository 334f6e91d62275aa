# SPDX-License-Identifier: GPL-3.0-or-later
# What the Debian package holds beside the programs, so that it passes
# Debian's own checks (`make package-check` runs lintian on it): the
# machine-readable copyright file, the changelog made from CHANGELOG.md, the
# notices of what the programs carry, and lintian's overrides with their
# reasons. Included by Packaging.cmake after the CPACK_ settings it uses.
find_program(QUILLBRIDGE_GZIP gzip REQUIRED)
set(_debian ${PROJECT_BINARY_DIR}/debian)

configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${_debian}/copyright @ONLY)

# The changelog is made again when CHANGELOG.md or one of these settings
# changes; file(CONFIGURE) touches the file only then.
set(_settings PACKAGE=${CPACK_PACKAGE_NAME} VERSION=${PROJECT_VERSION} "MAINTAINER=${CPACK_PACKAGE_CONTACT}")
list(TRANSFORM _settings PREPEND -D OUTPUT_VARIABLE _definitions)
list(JOIN _settings "\n" _settings_text)
file(CONFIGURE OUTPUT ${_debian}/changelog-settings CONTENT "${_settings_text}\n")
# A native package (a version without a Debian revision) has its changelog
# in changelog.gz, not changelog.Debian.gz; -n keeps the name and time out of
# the gzip header.
add_custom_command(OUTPUT ${_debian}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=${_debian}/changelog
          ${_definitions} -P ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
  COMMAND ${QUILLBRIDGE_GZIP} -9nkf ${_debian}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/DebianChangelog.cmake
          ${_debian}/changelog-settings
  VERBATIM)
add_custom_target(quillbridge_debian_changelog ALL DEPENDS ${_debian}/changelog.gz)

install(FILES ${_debian}/copyright ${_debian}/changelog.gz DESTINATION ${QUILLBRIDGE_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES/linux.txt
        DESTINATION ${QUILLBRIDGE_DOC_DIR}/THIRD-PARTY-NOTICES)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${CPACK_PACKAGE_NAME})
