# The Debian package and the RPM, both built by `cmake --build build --target package` into the
# build folder; the RPM where rpmbuild is there.
#
# CPack lays each package out from the install rules themselves, so both hold exactly what
# `cmake --install` lays out, staged under /usr; dpkg-shlibdeps and RPM's own dependency finder
# name the libraries that the programs load. The install rules strip the programs
# (CPACK_STRIP_FILES) and then write each image's resources again. Every time in them is the
# changelog's latest entry's (cmake/Reproducible.cmake).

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

# The Debian changelog's entries as an RPM's %changelog, the latest first, each headed by the
# package's version and release.
function(packlet_rpm_changelog changelog out release)
  file(STRINGS "${changelog}" lines)
  set(text "")
  set(body "")
  set(version "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^packlet \\(([^)]+)\\)")
      set(version ${CMAKE_MATCH_1})
    elseif(line MATCHES "^  \\* (.*)$")
      string(APPEND body "- ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^    (.*)$")
      string(APPEND body "  ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^ -- (.*)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
      set(day ${CMAKE_MATCH_3})
      if(day LESS 10)
        set(day "0${day}")
      endif()
      string(APPEND text "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${day} ${CMAKE_MATCH_5} "
                         "${CMAKE_MATCH_1} - ${version}-${release}\n${body}\n")
      set(body "")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT "${out}" CONTENT "${text}" @ONLY)
endfunction()

# Each package where its tools are: dpkg-deb and dpkg-shlibdeps (dpkg-dev) for the Debian one,
# rpmbuild for the RPM.
set(CPACK_GENERATOR "")
find_program(PACKLET_DPKG_DEB dpkg-deb)
find_program(PACKLET_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PACKLET_DPKG_DEB AND PACKLET_DPKG_SHLIBDEPS)
  list(APPEND CPACK_GENERATOR DEB)
else()
  message(STATUS "dpkg-deb or dpkg-shlibdeps is missing: the package target builds no Debian "
                 "package (install dpkg-dev for it)")
endif()
find_program(PACKLET_RPMBUILD rpmbuild)
if(PACKLET_RPMBUILD)
  list(APPEND CPACK_GENERATOR RPM)
else()
  message(STATUS "rpmbuild is missing: the package target builds no RPM (install rpm, or "
                 "rpm-build, for it)")
endif()
if(NOT CPACK_GENERATOR)
  message(STATUS "Neither dpkg-dev nor rpmbuild is here: the package target writes the install "
                 "as a .tar.gz alone")
  set(CPACK_GENERATOR TGZ)
endif()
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
set(packlet_description "Packlet and Crushlet are two Tracker add-ons that make, for each file or
folder selected, an archive beside it under a name that collides with
nothing: Packlet a zip archive with zip, Crushlet a .tgz archive with tar
and gzip. The date can go before or after the archive's name, and a small
status window shows the run.
.
The host program tracker-host starts them from a terminal or from the menus
of Dolphin, Nemo, Nautilus, Caja and Thunar. The package gives Dolphin and
Nemo their menus for every user; tracker-host --integrate adds the others
for one user.")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${packlet_description}")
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
if(PACKLET_DPKG_DEB AND PACKLET_DPKG_SHLIBDEPS)
  set(CPACK_PACKLET_DPKG_DEB ${PACKLET_DPKG_DEB})
endif()

# The RPM: named as RPM's tools name it (packlet-0.7.5-1.x86_64.rpm), the same files.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
string(REPLACE "\n.\n" "\n\n" CPACK_RPM_PACKAGE_DESCRIPTION "${packlet_description}")
set(CPACK_RPM_PACKAGE_LICENSE "LicenseRef-not-stated")
set(CPACK_RPM_PACKAGE_GROUP "Applications/Archiving")
set(CPACK_RPM_PACKAGE_VENDOR "Packlet developers")
# RPM's summaries begin with a capital.
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 0 1 initial)
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 1 -1 rest)
string(TOUPPER "${initial}" initial)
set(CPACK_RPM_PACKAGE_SUMMARY "${initial}${rest}")
set(CPACK_RPM_PACKAGE_REQUIRES "zip, tar, gzip")
# Laid out for /usr alone, as the Debian package is.
set(CPACK_PACKAGE_RELOCATABLE OFF)
# Files CPack would otherwise claim from the folders every system has.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/${PACKLET_INSTALL_DATAROOT_DIR}/lintian
  /usr/${PACKLET_INSTALL_DATAROOT_DIR}/lintian/overrides /usr/${CMAKE_INSTALL_MANDIR}
  /usr/${PACKLET_INSTALL_MAN1_DIR})
# Folders readable by all, whatever the umask of the build.
set(CPACK_RPM_DEFAULT_DIR_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_RPM_USER_FILELIST "%license /usr/${PACKLET_DOC_DIR}/copyright")
# The libraries and the add-ons are private, found through each program's RUNPATH: the package
# offers none of them to others and asks no other package for them; RPM's dependency finder
# names every other library they load. rpmbuild leaves the programs as the install laid them out
# (stripped, each image's resources written again), and writes the changelog's time and no host.
set(packlet_private "")
foreach(library ${PACKLET_LIBRARIES})
  list(APPEND packlet_private "lib${library}\\\\.so")
endforeach()
list(JOIN packlet_private "|" packlet_private)
set(CPACK_RPM_SPEC_MORE_DEFINE "%global __provides_exclude_from ^/usr/${PACKLET_INSTALL_LIB_DIR}/.*$
%global __requires_exclude ^(${packlet_private})
%global __os_install_post %{nil}
%global __brp_strip %{nil}
%global _build_id_links none
%global _buildhost packlet
%global packager ${CPACK_PACKAGE_CONTACT}
%global source_date_epoch_from_changelog 0
%global use_source_date_epoch_as_buildtime 1
%global clamp_mtime_to_source_date_epoch 1")
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_BINARY_DIR}/packaging/rpm-changelog)
packlet_rpm_changelog(${PROJECT_SOURCE_DIR}/packaging/changelog ${CPACK_RPM_CHANGELOG_FILE}
  ${CPACK_RPM_PACKAGE_RELEASE})

# cpack gives every tool it runs (dpkg-deb, rpmbuild) the time of the changelog's latest entry,
# and says which package it cannot build here.
set(CPACK_PACKLET_SOURCE_DATE_EPOCH ${PACKLET_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/PackageRun.cmake)
set(CPACK_PACKLET_RPMBUILD ${PACKLET_RPMBUILD})
include(CPack)

# The source release: `cmake --build build --target dist` writes packlet-VERSION.tar.gz and
# .tar.xz into the build folder, from which a build needs nothing else.
find_program(PACKLET_TAR tar REQUIRED)
find_program(PACKLET_XZ xz REQUIRED)
add_custom_target(dist
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DOUT=${CMAKE_BINARY_DIR}
          -DNAME=packlet-${PROJECT_VERSION} -DEPOCH=${PACKLET_SOURCE_DATE_EPOCH}
          -DTAR=${PACKLET_TAR} -DGZIP=${PACKLET_GZIP} -DXZ=${PACKLET_XZ}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/SourceRelease.cmake
  COMMENT "Writing the source release packlet-${PROJECT_VERSION}.tar.gz and .tar.xz"
  VERBATIM)
