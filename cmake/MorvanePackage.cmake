# The Debian package: `cpack -G DEB` in the build folder (or `cmake --build build --target
# package`) installs the program under /usr and packs it. The shared-library dependencies are
# computed from the binaries by dpkg-shlibdeps; the ones no linker sees are named here: the
# encoder runs the ffmpeg program, the window needs a Qt platform plugin and the Arial-metric
# fonts its layout is measured with, and Qt's own dialogs are translated by Debian's Qt
# translations.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Morvane developers <dev@morvane.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert a video or audio file for another player or device")
set(CPACK_PACKAGE_DESCRIPTION
    "Morvane converts one video or audio file at a time with the profiles of its catalogue: \
pick a source, accept the output path it proposes, choose a profile and press Convert. \
morvane-cli drives the same engine from a terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://morvane.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libmvutil.so is private to the program folder; dpkg-shlibdeps finds it there, not as a
# package of its own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${MORVANE_BIN_DIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, qt6-qpa-plugins, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debian's place for the licence, in the machine-readable copyright format; the licence is the
# one the metainfo file names.
install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright DESTINATION share/doc/morvane)
include(CPack)
