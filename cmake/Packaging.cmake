# The Debian package: `cpack -G DEB` in the build folder makes tkl482_<version>_amd64.deb with
# the programs, Default.ini, the desktop entry and icon, the manual pages and the bash
# completion, installed under /usr. Its dependencies are found by dpkg-shlibdeps from the
# programs' own libraries (Qt 6, libudev), so they are the Debian packages the build used.
# The installation-media launchers (component "media") stay out of it.
set(CPACK_PACKAGE_NAME tkl482)
set(CPACK_PACKAGE_VENDOR "TKL482 configuration suite")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration programs for TKL482 card readers")
set(CPACK_PACKAGE_DESCRIPTION
    "The configuration window TKL482, the command line tkl482ctl for scripted roll-outs and a\n"
    "virtual reader tkl482-sim for TKL482 serial-attached contactless card readers.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TKL482 configuration suite <tkl482@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

include(CPack)
