# The same bytes from every build of one source, wherever it is built, whenever and by whom: the
# one place that says how. The build folder and the source folder are mapped out of every object
# (file names, debug information, macros), and every time the packages and the source release
# carry is the date of the changelog's latest entry (SOURCE_DATE_EPOCH), never the build's.

# The objects name the folders they were built from in their debug information and wherever a
# macro expands to a file name: each build folder is "build" there, and the source "."; the
# build folder, often inside the source, comes last so that it wins.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)

# The date and time of the changelog's latest entry (the first), in seconds since the epoch.
function(packlet_changelog_epoch changelog out)
  file(READ "${changelog}" text)
  set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT text MATCHES "\n -- [^\n]*>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])")
    message(FATAL_ERROR "${changelog}: the latest entry has no trailer line with its date "
                        "(\" -- NAME <MAIL>  Day, DD Mon YYYY HH:MM:SS +ZZZZ\")")
  endif()
  set(day ${CMAKE_MATCH_1})
  list(FIND month_names ${CMAKE_MATCH_2} month)
  set(year ${CMAKE_MATCH_3})
  math(EXPR seconds "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
  math(EXPR offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
  if(month LESS 0)
    message(FATAL_ERROR "${changelog}: the latest entry's month is not one of ${month_names}")
  endif()
  # Days since 1970-01-01 of a date in the proleptic Gregorian calendar, the year counted from
  # March so that a leap day comes last.
  math(EXPR month "${month} + 1")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR shifted "${month} + 9")
  else()
    math(EXPR shifted "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${shifted} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
       "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR epoch "${days} * 86400 + ${seconds} - (${offset})")
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()

packlet_changelog_epoch(${PROJECT_SOURCE_DIR}/packaging/changelog PACKLET_SOURCE_DATE_EPOCH)

# A program's library path names the build folder, but the linked bytes must not, nor must its
# length shift them: the linker writes a placeholder of one fixed length, which names no folder,
# and patchelf then writes the build's path in its place, padded to that length, so that the
# build id the linker computed is the same wherever the build is. The install writes the
# installed path over it in turn (packlet_install_runpaths), which fits in place and leaves the
# same bytes whatever path it replaces.
find_program(PACKLET_PATCHELF patchelf)
if(NOT PACKLET_PATCHELF)
  message(FATAL_ERROR "patchelf is missing, which writes the programs' library paths: install it "
                      "(apt-get install patchelf, dnf install patchelf) and configure again")
endif()
set(PACKLET_RUNPATH_LENGTH 1024)

# path, lengthened to PACKLET_RUNPATH_LENGTH with slashes after its last folder: the loader drops
# a folder's trailing slashes, so it names every library it finds there by its plain path and
# looks in no other folder for it.
function(packlet_padded_runpath path out)
  string(LENGTH "${path}" length)
  if(length GREATER PACKLET_RUNPATH_LENGTH)
    message(WARNING "The library path ${path} is longer than ${PACKLET_RUNPATH_LENGTH} characters: "
                    "the programs of this build will not be byte-identical to another's")
  endif()
  while(length LESS PACKLET_RUNPATH_LENGTH)
    string(APPEND path "/")
    math(EXPR length "${length} + 1")
  endwhile()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()
packlet_padded_runpath(/packlet-runpath PACKLET_RUNPATH_PLACEHOLDER)
packlet_padded_runpath(${PROJECT_BINARY_DIR}/lib PACKLET_BUILD_RUNPATH)

# Links target with the placeholder and gives it, once linked, the build's library path.
function(packlet_build_runpath target)
  target_link_options(${target} PRIVATE -Wl,--enable-new-dtags,-rpath,${PACKLET_RUNPATH_PLACEHOLDER})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${PACKLET_PATCHELF} --set-rpath ${PACKLET_BUILD_RUNPATH} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
