# What `cmake --install` lays out under the prefix: the host in bin/, the stand-in's libraries
# and the add-ons in lib/packlet/, and the menus that file managers read from share/. Every
# installed file finds the others relative to its own place, never through the build folder.
set(PACKLET_INSTALL_LIB_DIR lib/packlet)
set(PACKLET_INSTALL_ADDONS_DIR ${PACKLET_INSTALL_LIB_DIR}/add-ons/Tracker)

target_compile_definitions(tracker-host PRIVATE
  HOST_ADDONS_FROM_BIN="../${PACKLET_INSTALL_ADDONS_DIR}")

set_target_properties(tracker-host PROPERTIES INSTALL_RPATH "$ORIGIN/../${PACKLET_INSTALL_LIB_DIR}")
set_target_properties(be be_x11 root tracker textencoding net PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(Packlet Crushlet PROPERTIES INSTALL_RPATH "$ORIGIN/../..")

install(TARGETS tracker-host RUNTIME DESTINATION bin)
install(TARGETS be be_x11 root tracker textencoding net LIBRARY DESTINATION ${PACKLET_INSTALL_LIB_DIR})
# The images also run by themselves.
install(TARGETS Packlet Crushlet LIBRARY DESTINATION ${PACKLET_INSTALL_ADDONS_DIR}
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Dolphin's and Nemo's system menus name the installed host, so they are made at install time,
# when the prefix is known, by the host of the build, into a folder of the build; from there they
# are installed as every other file is, so that the install manifest names them too.
set(PACKLET_MENUS_STAGE ${CMAKE_BINARY_DIR}/CMakeFiles/system-menus)
install(CODE "
  file(REMOVE_RECURSE \"${PACKLET_MENUS_STAGE}\")
  execute_process(
    COMMAND \"$<TARGET_FILE:tracker-host>\" --system-menus \"${PACKLET_MENUS_STAGE}\"
            \"\${CMAKE_INSTALL_PREFIX}/bin/tracker-host\"
    OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR \"Could not write the file managers' menus for \${CMAKE_INSTALL_PREFIX}\")
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share\" TYPE DIRECTORY USE_SOURCE_PERMISSIONS
    FILES \"${PACKLET_MENUS_STAGE}/kio\" \"${PACKLET_MENUS_STAGE}/nemo\")")
