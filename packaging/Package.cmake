# The Debian package, built with `cmake --build build --target package` into the build folder.
#
# CPack's DEB generator lays the package out from the install rules themselves, so the package
# holds exactly what `cmake --install` lays out, staged under /usr; dpkg-shlibdeps names the
# libraries that the programs load. The install rules strip the programs (CPACK_STRIP_FILES)
# and then write each image's resources again.

# A Debian changelog is installed compressed, the same bytes from every build (-n: no name or
# time of the file in the header).
find_program(PACKLET_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${PACKLET_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog
          > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(packlet-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME packlet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Packlet developers <packlet@packlet.invalid>")
# The install rules see the staging folder as DESTDIR, and so know the install is a package's;
# the prefix is then the one the menus name.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "archive each selected entry beside itself, from any file manager")
# The summary is the description's first line; these lines follow it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Packlet and Crushlet are two Tracker add-ons that make, for each file or
folder selected, an archive beside it under a name that collides with
nothing: Packlet a zip archive with zip, Crushlet a .tgz archive with tar
and gzip. The date can go before or after the archive's name, and a small
status window shows the run.
.
The host program tracker-host starts them from a terminal or from the menus
of Dolphin, Nemo, Nautilus, Caja and Thunar. The package gives Dolphin and
Nemo their menus for every user; tracker-host --integrate adds the others
for one user.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# tar and gzip are essential, so Debian wants them named with a version; the X and font
# libraries come from dpkg-shlibdeps. The host loads Expat only to read Thunar's actions file, by
# its soname, where dpkg-shlibdeps does not see it (the version is that of the functions it finds).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "zip, tar (>= 1.34), gzip (>= 1.12), libexpat1 (>= 2.0.1)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries are private: no shlibs file, and no ldconfig in maintainer scripts.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/NoMaintainerScripts.cmake)
include(CPack)
