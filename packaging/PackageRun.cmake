# Read by cpack before each package it builds (CPACK_PROJECT_CONFIG_FILE). The tools it runs
# write the time of the changelog's latest entry, never the build's, into the package and onto
# every file in it; and a package that cannot be built here is named, beside the one that is.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_PACKLET_SOURCE_DATE_EPOCH}")
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKLET_RPMBUILD)
  message(STATUS "rpmbuild is missing, so there is no RPM beside the Debian package: install rpm "
                 "(or rpm-build) and build the package target again")
endif()
if(CPACK_GENERATOR STREQUAL "RPM" AND NOT CPACK_PACKLET_DPKG_DEB)
  message(STATUS "dpkg-deb or dpkg-shlibdeps is missing, so there is no Debian package beside the "
                 "RPM: install dpkg-dev and build the package target again")
endif()
