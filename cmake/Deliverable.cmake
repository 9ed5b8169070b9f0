# be_add_deliverable(<name> ARCHIVE_FORMAT <zip|tgz> MENU_DESCRIPTION <text>): the system's
# sources compiled with the profile in <name>/Profile.h, as object libraries that tests can pick
# from, and the image that joins them. What the build needs of a profile beside its header is
# given here, in the profile's folder: the format its archives have (which the tests read them
# as) and the line that describes it in the file managers' menus.
#
# The system's sources are compiled as the platform's compiler takes them: C++98, pedantic,
# against the stand-in's public headers. Each part carries the folders its headers are in and
# the parts whose headers it includes.
set(SYSTEM_RUN_ENTRY_SOURCES run/ProcessRefs.cpp)
set(SYSTEM_RUN_ARCHIVE_SOURCES run/PackFileOrDir.cpp run/UniqueName.cpp run/ShellWord.cpp)
set(SYSTEM_STATUS_SOURCES status/Updates.cpp status/CreateWindow.cpp)
set(SYSTEM_ALERT_SOURCES status/Error.cpp)
set(SYSTEM_INSTALL_SOURCES install/Main.cpp install/InstallOurself.cpp)

set(SYSTEM_RUN_ENTRY_FOLDER run)
set(SYSTEM_RUN_ARCHIVE_FOLDER run)
set(SYSTEM_STATUS_FOLDER status)
set(SYSTEM_ALERT_FOLDER status)
set(SYSTEM_INSTALL_FOLDER install)

set(SYSTEM_RUN_ENTRY_USES status alert)
set(SYSTEM_RUN_ARCHIVE_USES status alert)
set(SYSTEM_STATUS_USES "")
set(SYSTEM_ALERT_USES "")
set(SYSTEM_INSTALL_USES alert)

# The formats whose archives the tests can read (tests/support/Scratch.h), and what the host's
# help says an add-on of each makes.
set(BE_ARCHIVE_FORMATS zip tgz)
set(BE_ARCHIVE_FORMAT_zip_WORDS "zip archives")
set(BE_ARCHIVE_FORMAT_tgz_WORDS "gzip-compressed tar archives")

# The version, for the profiles, which are C++98 headers: a header of the build folder.
set(BE_GENERATED_INCLUDE ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${BE_GENERATED_INCLUDE}/ProductVersion.h CONTENT
"// The version of every deliverable, from the project's version in the build files.
#ifndef PRODUCT_VERSION_H
#define PRODUCT_VERSION_H

#define PRODUCT_VERSION \"@PROJECT_VERSION@\"

#endif
" @ONLY)

function(be_add_deliverable name)
  cmake_parse_arguments(PARSE_ARGV 1 profile "" "ARCHIVE_FORMAT;MENU_DESCRIPTION" "")
  if(NOT profile_ARCHIVE_FORMAT IN_LIST BE_ARCHIVE_FORMATS)
    message(FATAL_ERROR "be_add_deliverable(${name}): ARCHIVE_FORMAT must be one of "
                        "${BE_ARCHIVE_FORMATS}, which the tests can read")
  endif()
  if(NOT profile_MENU_DESCRIPTION)
    message(FATAL_ERROR "be_add_deliverable(${name}): MENU_DESCRIPTION is missing")
  endif()
  foreach(part RUN_ENTRY RUN_ARCHIVE STATUS ALERT INSTALL)
    string(TOLOWER ${part} lower)
    set(target ${name}_${lower})
    set(sources "")
    foreach(source ${SYSTEM_${part}_SOURCES})
      list(APPEND sources ${PROJECT_SOURCE_DIR}/${source})
    endforeach()
    add_library(${target} OBJECT ${sources})
    set_target_properties(${target} PROPERTIES CXX_STANDARD 98 CXX_EXTENSIONS OFF)
    # Overrides in the stand-in's headers carry no marker that C++98 could read.
    target_compile_options(${target} PRIVATE -pedantic-errors -Wno-suggest-override)
    target_include_directories(${target} PUBLIC
      ${PROJECT_SOURCE_DIR}/${name}
      ${BE_GENERATED_INCLUDE}
      ${PROJECT_SOURCE_DIR}/${SYSTEM_${part}_FOLDER})
    target_link_libraries(${target} PUBLIC be root)
  endforeach()
  foreach(part RUN_ENTRY RUN_ARCHIVE STATUS ALERT INSTALL)
    string(TOLOWER ${part} lower)
    foreach(used ${SYSTEM_${part}_USES})
      target_link_libraries(${name}_${lower} PUBLIC ${name}_${used})
    endforeach()
  endforeach()
  be_add_image(${name} TYPE_RESOURCE
    $<TARGET_OBJECTS:${name}_run_entry>
    $<TARGET_OBJECTS:${name}_run_archive>
    $<TARGET_OBJECTS:${name}_status>
    $<TARGET_OBJECTS:${name}_alert>
    $<TARGET_OBJECTS:${name}_install>)
  set_target_properties(${name} PROPERTIES
    BE_PROFILE_FOLDER ${CMAKE_CURRENT_SOURCE_DIR}
    BE_ARCHIVE_FORMAT ${profile_ARCHIVE_FORMAT}
    BE_MENU_DESCRIPTION "${profile_MENU_DESCRIPTION}")
endfunction()

# text as a C string literal.
function(be_c_string text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# After every profile's folder: checks that each folder made its deliverable, and writes what the
# host's menus say of each, in the list's order.
function(be_write_deliverable_facts)
  set(rows "")
  foreach(name ${PACKLET_DELIVERABLES})
    if(NOT TARGET ${name})
      message(FATAL_ERROR "The folder ${name}/ must call be_add_deliverable(${name} ...)")
    endif()
    get_target_property(description ${name} BE_MENU_DESCRIPTION)
    get_target_property(format ${name} BE_ARCHIVE_FORMAT)
    be_c_string("${name}" quoted_name)
    be_c_string("${description}" quoted_description)
    be_c_string("${BE_ARCHIVE_FORMAT_${format}_WORDS}" quoted_makes)
    string(APPEND rows "    {${quoted_name}, ${quoted_description}, ${quoted_makes}},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${BE_GENERATED_INCLUDE}/host/ShippedAddOns.h CONTENT
"// The add-ons that the host comes with, in the menus' order: the build's list of deliverables.
#ifndef HOST_SHIPPED_ADD_ONS_H
#define HOST_SHIPPED_ADD_ONS_H

namespace host
{

struct ShippedAddOn {
	const char *name;
	const char *does;  // what its menu entries say of it
	const char *makes; // what the help says it makes: its archives
};

const ShippedAddOn kShippedAddOns[] = {
@rows@};

} // namespace host

#endif
" @ONLY)
endfunction()
