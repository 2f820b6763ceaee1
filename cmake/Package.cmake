# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package (cpack -G DEB, run by scripts/package on a Release
# tree): what cmake --install installs under /usr, with the dependencies
# that dpkg-shlibdeps finds for the programs.
include(GNUInstallDirs)

# The DOS demo distribution folder beside INSTALL.COM.
if(QUORLIX_DOS_DEMO_FOLDER)
  install(DIRECTORY ${QUORLIX_DOS_DEMO_FOLDER}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quorlix/demo)
endif()

# Debian's documentation files: the machine-readable copyright and the
# changelog, compressed.
set(quorlix_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${quorlix_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh ${PROJECT_SOURCE_DIR}/packaging/changelog
          ${quorlix_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(package-changelog ALL DEPENDS ${quorlix_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${quorlix_changelog}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorlix)
# The documents as they stand in the source tree: the README beside docs/,
# so that the links between them still lead where they did.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorlix)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorlix/docs
        FILES_MATCHING PATTERN "*.md")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorlix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "QUORLIX Install developers <quorlix-install@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "installer of the QUORLIX package for DOS, on an emulated PC")
# The extended description, its paragraphs formatted for the control file
# by CPack.
set(CPACK_PACKAGE_DESCRIPTION
    "quorlix-install runs the installation front end of the QUORLIX package
for DOS in a Linux terminal, on an emulated IBM PC with DOS services of
its own, on the files of a folder. quorlix-command runs the emulated PC's
command interpreter, to look at a folder as DOS sees it.

INSTALL.COM, the real-mode DOS build of the installer, and a DOS demo
distribution folder are in /usr/share/quorlix.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The completion script is only loaded where bash-completion is installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
