# be_add_deliverable(<name>): the system's sources compiled with the profile in <name>/Profile.h,
# as object libraries that tests can pick from, and the image that joins them.
set(SYSTEM_RUN_ENTRY_SOURCES run/processRefs.cpp)
set(SYSTEM_RUN_ARCHIVE_SOURCES run/packFileOrDir.cpp run/uniqueName.cpp run/shellWord.cpp)
set(SYSTEM_STATUS_SOURCES status/updates.cpp status/createWindow.cpp)
set(SYSTEM_ALERT_SOURCES install/error.cpp)
set(SYSTEM_INSTALL_SOURCES install/main.cpp install/installOurself.cpp)

function(be_add_deliverable name)
  foreach(part RUN_ENTRY RUN_ARCHIVE STATUS ALERT INSTALL)
    string(TOLOWER ${part} lower)
    set(target ${name}_${lower})
    set(sources "")
    foreach(source ${SYSTEM_${part}_SOURCES})
      list(APPEND sources ${PROJECT_SOURCE_DIR}/${source})
    endforeach()
    add_library(${target} OBJECT ${sources})
    target_include_directories(${target} PUBLIC
      ${PROJECT_SOURCE_DIR}/${name}
      ${PROJECT_SOURCE_DIR}/run
      ${PROJECT_SOURCE_DIR}/status
      ${PROJECT_SOURCE_DIR}/install)
    target_link_libraries(${target} PUBLIC be root)
  endforeach()
  be_add_image(${name} TYPE_RESOURCE
    $<TARGET_OBJECTS:${name}_run_entry>
    $<TARGET_OBJECTS:${name}_run_archive>
    $<TARGET_OBJECTS:${name}_status>
    $<TARGET_OBJECTS:${name}_alert>
    $<TARGET_OBJECTS:${name}_install>)
endfunction()
