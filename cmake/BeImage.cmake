# be_add_image(<name> [TYPE_RESOURCE] <sources>...): an image that runs by itself and loads as an add-on.
#
# The image is a position-independent shared object (soname "_APP_") that also carries the C
# library's position-independent start file, an entry point and an interpreter, so the kernel can
# start it as a program (start-up code, static constructors, main) while dlopen still loads it.
# Only process_refs is exported. TYPE_RESOURCE appends the platform's resource block holding the
# executable's BEOS:TYPE as the last build step.

# The start file: its _start hands main to the C library, which runs the static constructors first.
execute_process(
  COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=Scrt1.o
  OUTPUT_VARIABLE BE_IMAGE_START_FILE
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${BE_IMAGE_START_FILE}" OR NOT EXISTS "${BE_IMAGE_START_FILE}")
  message(FATAL_ERROR "The C library's start file Scrt1.o was not found (${CMAKE_CXX_COMPILER} "
                      "-print-file-name=Scrt1.o gave '${BE_IMAGE_START_FILE}'); install the C "
                      "library's development files (libc6-dev).")
endif()

# The dynamic linker, as the toolchain writes it into programs: the interpreter of a program
# linked here, else that of /bin/sh.
find_program(BE_READELF NAMES ${CMAKE_READELF} readelf REQUIRED)
function(_be_interpreter_of file out)
  execute_process(
    COMMAND ${BE_READELF} -l ${file}
    OUTPUT_VARIABLE headers
    ERROR_QUIET
    RESULT_VARIABLE failed)
  set(${out} "" PARENT_SCOPE)
  if(NOT failed AND headers MATCHES "program interpreter: ([^]\n]+)\\]")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  endif()
endfunction()

if(NOT BE_IMAGE_INTERPRETER)
  set(probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/be_interpreter)
  file(WRITE ${probe_dir}/probe.cpp "int main() { return 0; }\n")
  try_compile(probe_built ${probe_dir}/build ${probe_dir}/probe.cpp
              COPY_FILE ${probe_dir}/probe)
  set(interpreter "")
  if(probe_built)
    _be_interpreter_of(${probe_dir}/probe interpreter)
  endif()
  if(NOT interpreter)
    _be_interpreter_of(/bin/sh interpreter)
  endif()
  if(NOT interpreter)
    message(FATAL_ERROR "Could not learn the dynamic linker's path from a program linked here "
                        "nor from /bin/sh; set -DBE_IMAGE_INTERPRETER=<path>.")
  endif()
  set(BE_IMAGE_INTERPRETER "${interpreter}" CACHE FILEPATH "The dynamic linker that starts an image")
  message(STATUS "Images start with the dynamic linker ${BE_IMAGE_INTERPRETER}")
endif()

# The linker writes no interpreter into a shared object whatever --dynamic-linker says, but it
# makes the PT_INTERP header for an .interp section of any input: the image brings its own.
set(BE_IMAGE_INTERP_SOURCE ${CMAKE_BINARY_DIR}/CMakeFiles/be_image_interpreter.c)
set(interp_text "/* The dynamic linker that starts an image as a program. */
static const char interpreter[] __attribute__((section(\".interp\"), used)) =
    \"${BE_IMAGE_INTERPRETER}\";
")
# Generated files are written only when their text changes, so that configuring again
# relinks nothing.
file(CONFIGURE OUTPUT ${BE_IMAGE_INTERP_SOURCE} CONTENT "${interp_text}" @ONLY)

# Everything but process_refs stays inside the image.
set(BE_IMAGE_EXPORTS ${CMAKE_BINARY_DIR}/CMakeFiles/be_image_exports.map)
file(CONFIGURE OUTPUT ${BE_IMAGE_EXPORTS}
  CONTENT "{\n  global: process_refs;\n  local: *;\n};\n" @ONLY)

function(be_add_image name)
  cmake_parse_arguments(PARSE_ARGV 1 image "TYPE_RESOURCE" "" "")
  if(NOT image_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "be_add_image(${name}): no sources given")
  endif()

  add_library(${name} SHARED ${image_UNPARSED_ARGUMENTS} ${BE_IMAGE_INTERP_SOURCE})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ""
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    POSITION_INDEPENDENT_CODE ON
    NO_SONAME ON
    LINK_DEPENDS ${BE_IMAGE_EXPORTS}
    # The linker writes the library path itself, so CMake never pads it for the install.
    SKIP_BUILD_RPATH ON)
  target_link_options(${name} PRIVATE
    ${BE_IMAGE_START_FILE}
    -Wl,-soname,_APP_
    -Wl,-e,_start
    -Wl,--version-script=${BE_IMAGE_EXPORTS}
    -Wl,-z,defs
    -Wl,--no-as-needed)
  # Every image lists the platform's libraries, called or not.
  target_link_libraries(${name} PRIVATE ${PACKLET_IMAGE_LIBRARIES})
  # An absolute path into the build, so that the image finds the kits from the build folder
  # and from the user's add-ons folder alike (before its resources, which a rewrite drops).
  packlet_build_runpath(${name})

  if(image_TYPE_RESOURCE)
    add_dependencies(${name} rsrc-write)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND $<TARGET_FILE:rsrc-write> $<TARGET_FILE:${name}>
      COMMENT "Writing the resources of ${name}"
      VERBATIM)
  endif()
endfunction()
