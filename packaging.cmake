# The Debian package: `cpack -G DEB` in the build folder writes
# kalvenor-config_<version>_<arch>.deb. Its dependencies come from the shared
# libraries the programs link (dpkg-shlibdeps); the flashing tool is
# recommended, as the tool runs without it until a firmware is flashed.
set(CPACK_PACKAGE_NAME kalvenor-config)
set(CPACK_PACKAGE_VENDOR ${KALVENOR_ORGANISATION})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration tool for KALVENOR room controllers")
set(CPACK_PACKAGE_DESCRIPTION
  "Commissions and services KALVENOR 500/600/700 touchscreen room controllers over a serial line: identify a controller, read and write its registers page by page, save and load configuration files. Includes the command-line tool kalvenor-cli and the simulated controller kalvenor-sim.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KALVENOR_ORGANISATION} <support@kalvenor.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bossa-cli)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)
