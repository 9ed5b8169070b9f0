# Run by CPack after it built the packages (CPACK_POST_BUILD_SCRIPTS): lays the Debian package out again
# without the postinst and postrm that CPack writes to call ldconfig for any library under
# /usr/lib. The libraries in /usr/lib/packlet are private, found through each program's RUNPATH,
# so the loader's cache must not learn them, and the package needs no maintainer script at all.
set(dpkg_deb "${CPACK_PACKLET_DPKG_DEB}")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND "${dpkg_deb}" --raw-extract "${package}" "${tree}"
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Could not unpack ${package} to take out its maintainer scripts")
  endif()
  file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  # Every folder is root's and readable by all, whatever the umask CPack laid them out under.
  execute_process(COMMAND find "${tree}" -type d -exec chmod 0755 {} +)
  # Every file is root's in the package, whoever builds it, as CPack made it.
  execute_process(COMMAND "${dpkg_deb}" --root-owner-group --build "${tree}" "${package}"
    OUTPUT_QUIET RESULT_VARIABLE failed)
  file(REMOVE_RECURSE "${tree}")
  if(failed)
    message(FATAL_ERROR "Could not build ${package} again without its maintainer scripts")
  endif()
endforeach()
