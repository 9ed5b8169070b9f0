# The install's own steps, run by `cmake --install` (and so by the package build): what it finds
# before it lays anything out, the library paths and resources of the laid-out programs, and the
# manifest that `tracker-host --uninstall` reads, or, for a staged install, the package marker.
#
# A staged install (DESTDIR set) is a package's: the package manager owns what it lays out.

# Records in packlet_made which of the layout's folders the install makes, keeping those that an
# earlier install into the same prefix made; and in packlet_earlier_files what that one laid out.
function(packlet_install_begin manifest)
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(made "")
  set(earlier "")
  if(EXISTS "${root}/${manifest}")
    file(STRINGS "${root}/${manifest}" lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "^folder (.+)$")
        list(APPEND made "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^file (.+)$")
        list(APPEND earlier "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()
  foreach(folder IN LISTS ARGN)
    if(NOT IS_DIRECTORY "${root}/${folder}")
      list(APPEND made "${folder}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES made)
  set(packlet_made "${made}" PARENT_SCOPE)
  set(packlet_earlier_files "${earlier}" PARENT_SCOPE)
endfunction()

# Gives each laid-out program its library path: patchelf writes it whole, where the linker's
# entry cannot grow. An image also names its install's library folder by its absolute path, so
# that it still starts by itself once it has moved itself into the user's add-ons folder.
function(packlet_install_runpaths patchelf host lib_from_host lib_dir)
  if(NOT patchelf)
    message(FATAL_ERROR "patchelf is missing, which gives the installed programs their library "
                        "paths: install it (apt-get install patchelf) and configure again")
  endif()
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(image_runpath "$ORIGIN/../..")
  if(CMAKE_INSTALL_PREFIX MATCHES ":")
    message(WARNING "The prefix ${CMAKE_INSTALL_PREFIX} holds a ':', which a library path cannot "
                    "carry: an image that moves itself out of it will not find its libraries.")
  else()
    string(APPEND image_runpath ":${CMAKE_INSTALL_PREFIX}/${lib_dir}")
  endif()
  set(runpaths "${host}=$ORIGIN/${lib_from_host}")
  foreach(image IN LISTS ARGN)
    list(APPEND runpaths "${image}=${image_runpath}")
  endforeach()
  foreach(entry IN LISTS runpaths)
    string(FIND "${entry}" "=" at)
    string(SUBSTRING "${entry}" 0 ${at} file)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${entry}" ${at} -1 runpath)
    execute_process(COMMAND "${patchelf}" --set-rpath "${runpath}" "${root}/${file}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Could not set the library path of ${root}/${file}")
    endif()
  endforeach()
endfunction()

# Writes each image's resource block again: a strip, or a rewrite of its library path, drops it
# or leaves it inside the new ELF data.
function(packlet_install_resources writer)
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  foreach(image IN LISTS ARGN)
    execute_process(COMMAND "${writer}" "${root}/${image}" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Could not write the resources of ${root}/${image}")
    endif()
  endforeach()
endfunction()

# Gives a file the install wrote the mode of every other it lays out, whatever the umask.
function(packlet_install_readable file)
  execute_process(COMMAND chmod 644 "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Could not make ${file} readable by every user")
  endif()
endfunction()

# Writes the manifest: every file laid out now (and those of an earlier install that are still
# there), the manifest itself, and the folders the install made; or, staged, the package marker.
function(packlet_install_end manifest packaged)
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    file(WRITE "${root}/${packaged}"
         "This install belongs to a package: the package manager removes it.\n")
    packlet_install_readable("${root}/${packaged}")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${root}/${packaged}")
    set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
    return()
  endif()
  set(files "")
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    file(RELATIVE_PATH relative "${root}" "${file}")
    list(APPEND files "${relative}")
  endforeach()
  foreach(file IN LISTS packlet_earlier_files)
    if(EXISTS "${root}/${file}" OR IS_SYMLINK "${root}/${file}")
      list(APPEND files "${file}")
    endif()
  endforeach()
  list(APPEND files "${manifest}")
  list(REMOVE_DUPLICATES files)
  set(text "# What the install laid out under its prefix; tracker-host --uninstall removes it.\n")
  foreach(file IN LISTS files)
    string(APPEND text "file ${file}\n")
  endforeach()
  foreach(folder IN LISTS packlet_made)
    string(APPEND text "folder ${folder}\n")
  endforeach()
  file(WRITE "${root}/${manifest}" "${text}")
  packlet_install_readable("${root}/${manifest}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${root}/${manifest}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
