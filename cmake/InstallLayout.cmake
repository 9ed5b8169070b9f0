# Where the install lays its files out, relative to its prefix, from the GNU install folders a
# packager may set (-DCMAKE_INSTALL_LIBDIR=lib64 and the like); written once, here, into the
# header that the host and its uninstall read (generated/host/InstallLayout.h), so that nothing
# else spells it again.
include(GNUInstallDirs)

# Debian and RPM both keep a package's documents in a folder named as the package, in lower case.
if(NOT CMAKE_INSTALL_DOCDIR OR CMAKE_INSTALL_DOCDIR STREQUAL "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
  set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/packlet")
endif()

# Every file finds the others relative to its own place under the prefix, and the uninstall finds
# the prefix as the folder above the host's: each folder lies inside the prefix, and the host's is
# one folder deep.
foreach(kind BINDIR LIBDIR DATADIR DATAROOTDIR MANDIR DOCDIR)
  set(folder "${CMAKE_INSTALL_${kind}}")
  if(IS_ABSOLUTE "${folder}" OR folder MATCHES "(^|/)\\.\\.?(/|$)" OR folder MATCHES "^/|/$|//")
    message(FATAL_ERROR "CMAKE_INSTALL_${kind} is ${folder}: the install lays its files out "
                        "relative to one another, so each folder must be a plain relative path "
                        "inside the prefix")
  endif()
endforeach()
if(CMAKE_INSTALL_BINDIR MATCHES "/")
  message(FATAL_ERROR "CMAKE_INSTALL_BINDIR is ${CMAKE_INSTALL_BINDIR}: the uninstall finds the "
                      "prefix as the folder above the host's, so it must be one folder deep")
endif()

# The stand-in's libraries that every image needs, in the install's private folder (the empty ones
# hold nothing, and stand for libraries that the platform's images name). The modules the kits
# load when windows go to X are listed where they are built (be_add_module, platform/), and join
# these in PACKLET_LIBRARIES (be_write_install_layout, below).
set(PACKLET_EMPTY_LIBRARIES tracker textencoding net)
set(PACKLET_IMAGE_LIBRARIES be root ${PACKLET_EMPTY_LIBRARIES})

set(PACKLET_INSTALL_BIN_DIR ${CMAKE_INSTALL_BINDIR})
set(PACKLET_INSTALL_HOST ${PACKLET_INSTALL_BIN_DIR}/tracker-host)
set(PACKLET_INSTALL_LIB_DIR ${CMAKE_INSTALL_LIBDIR}/packlet)
set(PACKLET_INSTALL_ADDONS_DIR ${PACKLET_INSTALL_LIB_DIR}/add-ons/Tracker)
set(PACKLET_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR})
set(PACKLET_INSTALL_DATAROOT_DIR ${CMAKE_INSTALL_DATAROOTDIR})
set(PACKLET_INSTALL_MAN1_DIR ${CMAKE_INSTALL_MANDIR}/man1)
set(PACKLET_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
set(PACKLET_MANIFEST ${PACKLET_INSTALL_LIB_DIR}/install-manifest)
set(PACKLET_PACKAGED ${PACKLET_INSTALL_LIB_DIR}/packaged)
file(RELATIVE_PATH PACKLET_ADDONS_FROM_BIN /prefix/${PACKLET_INSTALL_BIN_DIR}
  /prefix/${PACKLET_INSTALL_ADDONS_DIR})
file(RELATIVE_PATH PACKLET_LIB_FROM_BIN /prefix/${PACKLET_INSTALL_BIN_DIR}
  /prefix/${PACKLET_INSTALL_LIB_DIR})

# The folders of the layout, each with every folder above it: the uninstall removes those the
# install made, once empty.
set(PACKLET_LAYOUT_FOLDERS "")
foreach(folder ${PACKLET_INSTALL_BIN_DIR} ${PACKLET_INSTALL_ADDONS_DIR} ${PACKLET_INSTALL_DATA_DIR} ${PACKLET_DOC_DIR}
    ${PACKLET_INSTALL_MAN1_DIR})
  while(NOT folder STREQUAL "" AND NOT folder STREQUAL ".")
    list(APPEND PACKLET_LAYOUT_FOLDERS ${folder})
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES PACKLET_LAYOUT_FOLDERS)
list(SORT PACKLET_LAYOUT_FOLDERS)

# Once the platform has built its modules (PACKLET_MODULES): the stand-in's whole library list,
# PACKLET_LIBRARIES, which the install, the package and the tests loop over, and the header that
# gives the layout and the list to the host and the tests.
function(be_write_install_layout)
  if(NOT PACKLET_MODULES)
    message(FATAL_ERROR "be_write_install_layout: the platform has built no module yet")
  endif()
  set(PACKLET_LIBRARIES ${PACKLET_IMAGE_LIBRARIES} ${PACKLET_MODULES} PARENT_SCOPE)
  set(libraries "")
  foreach(library ${PACKLET_IMAGE_LIBRARIES})
    string(APPEND libraries "    \"lib${library}.so\",\n")
  endforeach()
  set(empty "")
  foreach(library ${PACKLET_EMPTY_LIBRARIES})
    string(APPEND empty "    \"lib${library}.so\",\n")
  endforeach()
  set(modules "")
  foreach(library ${PACKLET_MODULES})
    string(APPEND modules "    \"lib${library}.so\",\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/host/InstallLayout.h CONTENT
"// Where the install lays its files out, relative to its prefix: the build's install folders.
#ifndef HOST_INSTALL_LAYOUT_H
#define HOST_INSTALL_LAYOUT_H

namespace host
{

// The host, and the folders it finds its libraries and add-ons in, seen from its own folder. Each
// text is a macro as well, to be joined into a longer literal.
#define HOST_OWN_PLACE \"@PACKLET_INSTALL_HOST@\"
#define HOST_LIBRARY_FOLDER \"@PACKLET_INSTALL_LIB_DIR@\"
#define HOST_ADDONS_FOLDER \"@PACKLET_INSTALL_ADDONS_DIR@\"
#define HOST_DOCUMENT_FOLDER \"@PACKLET_DOC_DIR@\"
// What the install keeps for the uninstall; a package's install has the marker in its place.
#define HOST_INSTALL_MANIFEST \"@PACKLET_MANIFEST@\"
#define HOST_PACKAGED_MARKER \"@PACKLET_PACKAGED@\"

const char kOwnPlace[] = HOST_OWN_PLACE;
const char kLibrariesFromHost[] = \"@PACKLET_LIB_FROM_BIN@\";
const char kAddOnsFromHost[] = \"@PACKLET_ADDONS_FROM_BIN@\";
const char kLibraryFolder[] = HOST_LIBRARY_FOLDER;
const char kAddOnsFolder[] = HOST_ADDONS_FOLDER;
const char kDocumentFolder[] = HOST_DOCUMENT_FOLDER;
const char kInstallManifest[] = HOST_INSTALL_MANIFEST;
const char kPackagedMarker[] = HOST_PACKAGED_MARKER;

// The stand-in's libraries in kLibraryFolder: those every image needs, then the modules the kits
// load when windows go to X.
const char *const kImageLibraries[] = {
@libraries@};
const char *const kModules[] = {
@modules@};
// Those of kImageLibraries that hold nothing.
const char *const kEmptyLibraries[] = {
@empty@};

} // namespace host

#endif
" @ONLY)
endfunction()
