# Writes the source release, packlet-VERSION.tar.gz and .tar.xz, into OUT: run by the dist target
# (cmake -DSOURCE=... -DOUT=... -DNAME=packlet-VERSION -DEPOCH=... -P SourceRelease.cmake).
#
# From a git checkout it holds the files git tracks, as they are in the working tree; from an
# unpacked release, the files the release holds: never a build folder (one with a CMakeCache.txt)
# nor git's own. Every member is root's, dated the changelog's latest entry, readable by all and
# executable where its file is, in the order of its name, so that the same source gives the same
# bytes wherever and by whomever it is packed.
foreach(setting SOURCE OUT NAME EPOCH TAR GZIP XZ)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "SourceRelease.cmake needs -D${setting}=...")
  endif()
endforeach()

if(EXISTS "${SOURCE}/.git")
  find_program(git git)
  if(NOT git)
    message(FATAL_ERROR "${SOURCE} is a git checkout, whose files git lists, but git is missing")
  endif()
  # Listing the files is safe in a checkout of another user's too (CI's, as an ordinary user).
  execute_process(COMMAND "${git}" -c safe.directory=* -C "${SOURCE}" ls-files --cached
    OUTPUT_VARIABLE listed RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "git could not list the files of ${SOURCE}")
  endif()
  string(REGEX REPLACE "\n$" "" listed "${listed}")
  string(REPLACE ";" "\\;" listed "${listed}")
  string(REPLACE "\n" ";" files "${listed}")
else()
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${SOURCE}" "${SOURCE}/*")
  file(GLOB_RECURSE caches RELATIVE "${SOURCE}" "${SOURCE}/CMakeCache.txt" "${SOURCE}/*/CMakeCache.txt")
  set(files "")
  foreach(file IN LISTS found)
    set(kept TRUE)
    foreach(cache IN LISTS caches)
      get_filename_component(build "${cache}" DIRECTORY)
      if(build STREQUAL "" OR file MATCHES "^${build}/")
        set(kept FALSE)
      endif()
    endforeach()
    if(file MATCHES "^\\.git/" OR file STREQUAL ".git")
      set(kept FALSE)
    endif()
    if(kept)
      list(APPEND files "${file}")
    endif()
  endforeach()
endif()
foreach(file IN LISTS files)
  if(NOT EXISTS "${SOURCE}/${file}")
    message(FATAL_ERROR "${SOURCE}/${file} is listed but missing: commit its removal first")
  endif()
endforeach()
list(SORT files)
list(JOIN files "\n" text)
file(MAKE_DIRECTORY "${OUT}")
set(list_file "${OUT}/${NAME}.files")
file(WRITE "${list_file}" "${text}\n")

set(tar_file "${OUT}/${NAME}.tar")
execute_process(
  COMMAND "${TAR}" --create --file=${tar_file} --format=gnu --directory=${SOURCE}
          --no-recursion --verbatim-files-from --files-from=${list_file}
          "--transform=flags=r;s,^,${NAME}/," --owner=0 --group=0 --numeric-owner
          --mtime=@${EPOCH} --mode=a+rX,u+w,go-w
  RESULT_VARIABLE failed)
file(REMOVE "${list_file}")
if(failed)
  message(FATAL_ERROR "tar could not pack the source release ${tar_file}")
endif()
# -n: no name or time of the file in the gzip header; one xz thread, whose blocks never depend
# on the machine.
execute_process(COMMAND "${GZIP}" -9n INPUT_FILE ${tar_file} OUTPUT_FILE ${tar_file}.gz
  RESULT_VARIABLE gzip_failed)
execute_process(COMMAND "${XZ}" -6e -T1 INPUT_FILE ${tar_file} OUTPUT_FILE ${tar_file}.xz
  RESULT_VARIABLE xz_failed)
file(REMOVE "${tar_file}")
if(gzip_failed OR xz_failed)
  message(FATAL_ERROR "Could not compress the source release ${tar_file}")
endif()
message(STATUS "The source release: ${tar_file}.gz and ${tar_file}.xz")
