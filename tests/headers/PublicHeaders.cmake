# Compiles as the system's sources are compiled (C++98, pedantic): each public header must build
# alone and no header of the stand-in's own may be found with the system's include folders, so
# that a system source that names one fails here as on the real platform; and every system
# source builds against the public tree alone.
# Run by ctest with COMPILER, FLAGS, INCLUDES (the system's part's folders), PUBLIC (the public
# headers), PRIVATE (the stand-in's own headers), SOURCES (the system's sources) and
# SYSTEM_INCLUDES (the public tree, the profile's, the version's and the system's own folders),
# each |-separated, and SCRATCH, a folder of the test's.
string(REPLACE "|" ";" includes "${INCLUDES}")
string(REPLACE "|" ";" flags "${FLAGS}")
string(REPLACE "|" ";" PUBLIC "${PUBLIC}")
string(REPLACE "|" ";" PRIVATE "${PRIVATE}")
string(REPLACE "|" ";" SOURCES "${SOURCES}")
string(REPLACE "|" ";" SYSTEM_INCLUDES "${SYSTEM_INCLUDES}")
set(arguments ${flags})
foreach(folder ${includes})
  list(APPEND arguments "-I${folder}")
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")

# Runs the compiler on a probe that holds text; sets ok and output.
function(compile_probe name text)
  set(probe "${SCRATCH}/${name}.cpp")
  file(WRITE "${probe}" "${text}")
  execute_process(COMMAND ${COMPILER} ${arguments} -fsyntax-only "${probe}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(result EQUAL 0)
    set(ok TRUE PARENT_SCOPE)
  else()
    set(ok FALSE PARENT_SCOPE)
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(header ${PUBLIC})
  get_filename_component(name "${header}" NAME)
  compile_probe(public "#include <${name}>\n")
  if(NOT ok)
    string(APPEND faults "the public header ${name} does not build alone as the system's "
      "sources are built:\n${output}\n")
  endif()
endforeach()
foreach(header ${PRIVATE})
  get_filename_component(name "${header}" NAME)
  foreach(form "<${name}>" "\"${name}\"")
    compile_probe(private "#include ${form}\n")
    if(ok OR NOT output MATCHES "No such file")
      string(APPEND faults "a system source can include the stand-in's ${header} as ${form}\n")
    endif()
  endforeach()
endforeach()
set(system_arguments ${flags})
foreach(folder ${SYSTEM_INCLUDES})
  list(APPEND system_arguments "-I${folder}")
endforeach()
foreach(source ${SOURCES})
  execute_process(COMMAND ${COMPILER} ${system_arguments} -fsyntax-only "${source}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    string(APPEND faults "${source} does not build against the public headers alone:\n${out}\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
