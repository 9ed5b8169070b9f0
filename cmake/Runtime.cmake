# The C++ runtime: one copy in every process, held by libroot.so, whose calls and data bind inside
# it when the linker writes it, so that a start looks none of its own symbols up.
#
# The shared libstdc++ costs each start thousands of lookups of its own symbols and three more
# objects to load (bench/oneFile.sh). Here libroot.so carries the whole runtime (the archive, every
# member, so that whatever another object of the build calls is there) and exports it; every other
# program and library links against libroot first and takes the runtime from there. Each is linked
# with -static-libstdc++ only so that the driver names no shared libstdc++: the archive it names
# after libroot adds nothing, as libroot already defines every symbol in it. One copy means one
# set of exception globals, one type_info per type, one new handler and one locale, whichever
# library throws, catches, allocates or frees (tests/runtime). The unwinder stays the shared
# libgcc_s, one for all.
#
# Binding the runtime's data inside libroot is only sound where no program keeps a copy of it: a
# position-independent executable's code reaches another object's data directly, through a copy
# relocation of that data into the program, and libroot would then use an object that the program
# does not. So everything is compiled as for a shared library (-fPIC), whose code reaches such
# data through the global offset table.
#
# A sanitizer build keeps the shared libstdc++: the sanitizers' runtimes replace its allocation
# functions, which calls bound inside libroot would pass by. So does a build configured with
# -DBE_SHARED_RUNTIME=ON, for a program whose other libraries bring the shared one (Google
# Benchmark's): two runtimes in one process would each keep their own state.
#
# be_hold_runtime(<target>) makes target the holder, whose own calls bind inside it in either
# build; it is called for libroot alone.
option(BE_SHARED_RUNTIME "Use the shared libstdc++ rather than the runtime that libroot holds" OFF)
if(BE_SANITIZE OR BE_SHARED_RUNTIME)
  set(BE_STATIC_RUNTIME OFF)
else()
  set(BE_STATIC_RUNTIME ON)
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.a
    OUTPUT_VARIABLE BE_RUNTIME_ARCHIVE
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${BE_RUNTIME_ARCHIVE}" OR NOT EXISTS "${BE_RUNTIME_ARCHIVE}")
    message(FATAL_ERROR "The C++ runtime's archive libstdc++.a was not found "
                        "(${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.a gave "
                        "'${BE_RUNTIME_ARCHIVE}'); install the compiler's C++ library "
                        "(libstdc++-dev, which g++ brings).")
  endif()
  add_compile_options(-fPIC)
  add_link_options(-static-libstdc++)
endif()

function(be_hold_runtime target)
  if(BE_STATIC_RUNTIME)
    target_link_options(${target} PRIVATE -Wl,--whole-archive ${BE_RUNTIME_ARCHIVE}
      -Wl,--no-whole-archive -Wl,-Bsymbolic)
  else()
    target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
  endif()
endfunction()
