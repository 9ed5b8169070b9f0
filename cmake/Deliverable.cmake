# be_add_deliverable(<name>): the system's sources compiled with the profile in <name>/Profile.h,
# as object libraries that tests can pick from, and the image that joins them.
#
# The system's sources are compiled as the platform's compiler takes them: C++98, pedantic,
# against the stand-in's public headers. Each part carries the folders its headers are in and
# the parts whose headers it includes.
set(SYSTEM_RUN_ENTRY_SOURCES run/processRefs.cpp)
set(SYSTEM_RUN_ARCHIVE_SOURCES run/packFileOrDir.cpp run/uniqueName.cpp run/shellWord.cpp)
set(SYSTEM_STATUS_SOURCES status/updates.cpp status/createWindow.cpp)
set(SYSTEM_ALERT_SOURCES status/error.cpp)
set(SYSTEM_INSTALL_SOURCES install/main.cpp install/installOurself.cpp)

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

function(be_add_deliverable name)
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
endfunction()
