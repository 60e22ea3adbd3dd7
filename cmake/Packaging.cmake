# The Debian packages: `cpack -G DEB` in the build folder makes two, installed under /usr:
# - tkl482ctl_<version>-<revision>_amd64.deb (component "cli"): the command line tkl482ctl, the
#   virtual reader tkl482-sim, Default.ini, their manual pages and the bash completion. It needs
#   Qt Core and SerialPort only, so a headless station takes no GUI library.
# - tkl482_<version>-<revision>_amd64.deb (component "window"): the window TKL482, its desktop
#   entry, icons, AppStream metainfo and manual page; it depends on tkl482ctl of its version.
# Each holds its copyright file and Debian changelog. Their dependencies are found by
# dpkg-shlibdeps from the programs' own libraries. The installation-media launchers (component
# "media") stay out of both. With SOURCE_DATE_EPOCH set (scripts/package sets it from the last
# commit) every time in the packages is that time, so two builds of one commit are identical.
set(CPACK_PACKAGE_NAME tkl482)
set(CPACK_PACKAGE_VENDOR "TKL482 configuration suite")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
set(CPACK_COMPONENTS_ALL cli window)
set(CPACK_DEB_COMPONENT_INSTALL ON)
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
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME tkl482ctl)
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME tkl482)
set(CPACK_COMPONENT_WINDOW_DEPENDS cli)
# The command line and the virtual reader came in the package tkl482 before the split.
set(CPACK_DEBIAN_CLI_PACKAGE_REPLACES "tkl482 (<< 1.0.0-2)")
set(CPACK_DEBIAN_CLI_PACKAGE_BREAKS "tkl482 (<< 1.0.0-2)")
# The first line is the package's summary. One string, one paragraph: CPack wraps nothing, so
# every line stays under 80 columns.
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "command line and virtual reader for TKL482 card readers\n\
The TKL482 is a serial-attached contactless card reader that types the IDs\n\
of the cards it reads as keystrokes. This package holds the command line\n\
tkl482ctl for scripted roll-outs over many readers (scan, read, write,\n\
compare, restore, and a roll-out station) and the virtual reader tkl482-sim\n\
for trying it without a reader. It needs no graphical libraries.")
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
    "configuration window for TKL482 card readers\n\
The TKL482 is a serial-attached contactless card reader that types the IDs\n\
of the cards it reads as keystrokes. This package holds the configuration\n\
window TKL482, which finds the reader on any serial port and speed, reads,\n\
edits and writes its settings and keeps them in settings files.")

# Each package's own documents, in /usr/share/doc/<package> as Debian's policy wants them.
set(kDebianDocs ${CMAKE_BINARY_DIR}/debian-doc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${kDebianDocs}/changelog.Debian
               @ONLY)
add_custom_command(OUTPUT ${kDebianDocs}/changelog.Debian.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${kDebianDocs}/changelog.Debian
    DEPENDS ${kDebianDocs}/changelog.Debian
    VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${kDebianDocs}/changelog.Debian.gz)
foreach(package_component tkl482ctl:cli tkl482:window)
    string(REPLACE ":" ";" pair ${package_component})
    list(GET pair 0 package)
    list(GET pair 1 component)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
                  ${kDebianDocs}/changelog.Debian.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

include(CPack)
