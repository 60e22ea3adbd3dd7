# The Debian package: `cpack -G DEB` in the build folder makes tkl482_<version>-<revision>_amd64.deb
# with the programs, Default.ini, the desktop entry, icons and AppStream metainfo, the
# compressed manual pages, the bash completion, the copyright file and the Debian changelog,
# installed under /usr. Its dependencies are found by dpkg-shlibdeps from the programs' own
# libraries (Qt 6, libudev), so they are the Debian packages the build used.
# The installation-media launchers (component "media") stay out of it.
set(CPACK_PACKAGE_NAME tkl482)
set(CPACK_PACKAGE_VENDOR "TKL482 configuration suite")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration programs for TKL482 card readers")
# One string, one paragraph: CPack wraps nothing, so every line stays under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "The TKL482 is a serial-attached contactless card reader that types the IDs\n\
of the cards it reads as keystrokes. This package holds the configuration\n\
window TKL482, which finds the reader on any serial port and speed, reads,\n\
edits and writes its settings and keeps them in settings files; the command\n\
line tkl482ctl for scripted roll-outs over many readers; and the virtual\n\
reader tkl482-sim for trying both without a reader.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TKL482_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TKL482_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TKL482_PACKAGE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The package's own documents, in /usr/share/doc/tkl482 as Debian's policy wants them.
set(kDebianDocs ${CMAKE_BINARY_DIR}/debian-doc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${kDebianDocs}/changelog.Debian
               @ONLY)
add_custom_command(OUTPUT ${kDebianDocs}/changelog.Debian.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${kDebianDocs}/changelog.Debian
    DEPENDS ${kDebianDocs}/changelog.Debian
    VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${kDebianDocs}/changelog.Debian.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${kDebianDocs}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tkl482)
# What lintian is told to accept, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/tkl482.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tkl482)

include(CPack)
