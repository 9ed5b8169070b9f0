# What `cmake --install` lays out under the prefix, in the folders of cmake/InstallLayout.cmake:
# the host in the binaries' folder, the stand-in's libraries and the add-ons in the libraries'
# folder's packlet/, and the menus that file managers read in the data folder. Every installed
# file finds the others relative to its own place, never through the build folder.

# Library paths. The libraries lie together in the build as in the install, so theirs is the
# same in both and never rewritten. The host's and the images' are set whole once laid out
# (packlet_install_runpaths): had CMake rewrite them in place instead, it would pad the build's
# with empty entries, which the loader reads as the working folder.
# The X11 module and the accessibility module it loads, where the build has them, lie beside them
# too.
foreach(library ${PACKLET_LIBRARIES})
  set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
endforeach()
set_target_properties(tracker-host ${PACKLET_DELIVERABLES} PROPERTIES SKIP_BUILD_RPATH ON INSTALL_RPATH "")

list(TRANSFORM PACKLET_DELIVERABLES PREPEND ${PACKLET_INSTALL_ADDONS_DIR}/ OUTPUT_VARIABLE PACKLET_IMAGES)

# Dolphin's and Nemo's system menus name the installed host, so they are made at install time,
# when the prefix is known, by the host of the build, into a folder of the build; from there they
# are installed as every other file is, so that the install manifest names them too.
# Each install (a prefix, or a package's staging folder) has a stage of its own. They are made
# before anything is laid out: a prefix that no menu can carry (not UTF-8, a control character)
# stops the install with nothing half laid out, which no manifest would name. The host's table of
# file managers says which menus and folders there are; the layout takes its folders from the
# stage.
set(PACKLET_MENUS_STAGE "${CMAKE_BINARY_DIR}/CMakeFiles/system-menus-\${packlet_stage_id}")
install(CODE "include(\"${PROJECT_SOURCE_DIR}/cmake/InstallSteps.cmake\")
  string(MD5 packlet_stage_id \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(REMOVE_RECURSE \"${PACKLET_MENUS_STAGE}\")
  execute_process(
    COMMAND \"$<TARGET_FILE:tracker-host>\" --system-menus \"${PACKLET_MENUS_STAGE}\"
            \"\${CMAKE_INSTALL_PREFIX}/${PACKLET_INSTALL_HOST}\"
    OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    file(REMOVE_RECURSE \"${PACKLET_MENUS_STAGE}\")
    message(FATAL_ERROR \"Could not write the file managers' menus for \${CMAKE_INSTALL_PREFIX}: \"
                        \"the install stops before it lays anything out\")
  endif()
  # Each menu readable by every user, whatever the umask it was written under, as every other
  # file the install lays out.
  execute_process(COMMAND chmod -R a+rX,u+w,go-w \"${PACKLET_MENUS_STAGE}\")
  file(GLOB packlet_menu_tops \"${PACKLET_MENUS_STAGE}/*\")
  file(GLOB_RECURSE packlet_menu_entries LIST_DIRECTORIES true RELATIVE \"${PACKLET_MENUS_STAGE}\"
    \"${PACKLET_MENUS_STAGE}/*\")
  set(packlet_menu_folders \"\")
  foreach(entry IN LISTS packlet_menu_entries)
    if(IS_DIRECTORY \"${PACKLET_MENUS_STAGE}/\${entry}\")
      list(APPEND packlet_menu_folders \"${PACKLET_INSTALL_DATA_DIR}/\${entry}\")
    endif()
  endforeach()
  packlet_install_begin(\"${PACKLET_MANIFEST}\" ${PACKLET_LAYOUT_FOLDERS} \${packlet_menu_folders})")

install(TARGETS tracker-host RUNTIME DESTINATION ${PACKLET_INSTALL_BIN_DIR})
install(TARGETS ${PACKLET_LIBRARIES} LIBRARY DESTINATION ${PACKLET_INSTALL_LIB_DIR})
# The images also run by themselves.
install(TARGETS ${PACKLET_DELIVERABLES} LIBRARY DESTINATION ${PACKLET_INSTALL_ADDONS_DIR}
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(CODE "
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${PACKLET_INSTALL_DATA_DIR}\" TYPE DIRECTORY USE_SOURCE_PERMISSIONS
    FILES \${packlet_menu_tops})
  file(REMOVE_RECURSE \"${PACKLET_MENUS_STAGE}\")")

# Debian's checks take an executable file under share/ for a script gone wrong; the package says
# why Dolphin's menu is one.
install(CODE "
  if(NOT \"\$ENV{DESTDIR}\" STREQUAL \"\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${PACKLET_INSTALL_DATAROOT_DIR}/lintian/overrides\" TYPE FILE
      RENAME packlet FILES \"${PROJECT_SOURCE_DIR}/packaging/lintian-overrides\")
  endif()")

install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${PACKLET_DOC_DIR})
install(FILES ${CMAKE_BINARY_DIR}/man/tracker-host.1.gz DESTINATION ${PACKLET_INSTALL_MAN1_DIR})

# The last steps, which must see every file laid out, and the package: packaging/, the folder
# added last, whose install rules run after all others.
