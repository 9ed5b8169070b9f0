# Compiles probes as the system's sources are compiled (C++98, pedantic, the system's include
# folders): each public header must build alone, and no header of the stand-in's own may be
# found at all, so that a system source that names one fails here as on the real platform.
# Run by ctest with COMPILER, FLAGS, INCLUDES (|-separated), PUBLIC (the public headers) and
# PRIVATE (the stand-in's own headers), and SCRATCH, a folder of the test's.
string(REPLACE "|" ";" includes "${INCLUDES}")
string(REPLACE "|" ";" flags "${FLAGS}")
string(REPLACE "|" ";" PUBLIC "${PUBLIC}")
string(REPLACE "|" ";" PRIVATE "${PRIVATE}")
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
file(REMOVE_RECURSE "${SCRATCH}")
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
