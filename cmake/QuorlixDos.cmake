# SPDX-License-Identifier: GPL-2.0-or-later
# The DOS build: real-mode programs made from the freestanding libraries of
# the Linux build, compiled a second time for real mode, and the real-mode
# runtime (platform/realmode). Each DOS program's folder includes this module
# and names the libraries its program is made of:
#
#   quorlix_dos_program(TARGET OUTPUT_FILE [NO_START_UP] [EXE [PACKED]] SOURCES...
#                       [LIBRARIES LIBRARY...])
#
# a COM program from the start-up code, SOURCES (with its entry
# `quorlix_entry`), the LIBRARIES and the libraries they link, and the
# runtime; with NO_START_UP, SOURCES bring their own `_start`; with EXE, a
# small-model MZ program (exe.ld) instead of a COM file; with PACKED, that
# EXE's image compressed behind a loader that decodes it in memory
# (pack/pack_exe.py), the plain EXE kept as OUTPUT_FILE.unpacked.
#
# The host toolchain is the project's, so the DOS objects are built by custom
# commands with their own flags. Include it after the libraries' folders.
include_guard(GLOBAL)
# Its variables are cached, since the folders that include it later see no
# variables of the first one.

set(quorlix_realmode_dir ${PROJECT_SOURCE_DIR}/platform/realmode CACHE INTERNAL "")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE quorlix_gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QUORLIX_PYTHON ${Python3_EXECUTABLE} CACHE INTERNAL "")

# For size: -m16 code carries an operand-size prefix on most instructions, so
# every instruction saved counts. The frame pointer (kept under -m16 by
# default) is left out, data is aligned only as the ABI needs, and the
# program is optimised as a whole at its link (the objects hold GIMPLE, the
# archive is made with gcc-ar, and g++ drives the link).
set(QUORLIX_DOS_OPTIMISATION -Oz -fomit-frame-pointer -malign-data=abi -fipa-pta -flto
    CACHE INTERNAL "")
set(QUORLIX_DOS_CXX_FLAGS
    -std=c++20 -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-pic -fno-pie -nostdlib
    ${QUORLIX_DOS_OPTIMISATION}
    --param=min-pagesize=0 -mpreferred-stack-boundary=2 -mregparm=3 -fno-stack-protector
    -fcf-protection=none -fno-threadsafe-statics -ffunction-sections -fdata-sections
    -Wall -Wextra -Wpedantic -Wshadow -Werror -DQUORLIX_REAL_MODE
    -nostdinc -isystem ${quorlix_realmode_dir}/freestanding -isystem ${quorlix_gcc_include}
    -I${PROJECT_SOURCE_DIR}/base/include -I${PROJECT_SOURCE_DIR}/platform/include -I${quorlix_realmode_dir}/include
    CACHE INTERNAL "")
set(QUORLIX_DOS_PACK_DIR ${quorlix_realmode_dir}/pack CACHE INTERNAL "")

# The -I options of `library`'s include folders, its links' included.
function(quorlix_dos_include_options out_var library)
  set(${out_var} "-I$<JOIN:$<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>,$<SEMICOLON>-I>"
      PARENT_SCOPE)
endfunction()

# quorlix_dos_objects(OUT_VAR [INCLUDES OPTION...] SOURCES...): one DOS object
# per source (.cpp or .S), with the -I options INCLUDES; each object is built
# once, by whichever program asks first.
function(quorlix_dos_objects out_var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "INCLUDES;SOURCES")
  set(objects)
  foreach(source IN LISTS arg_SOURCES)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    set(object ${CMAKE_BINARY_DIR}/dos-objects/${relative}.o)
    get_property(built GLOBAL PROPERTY quorlix_dos_object_${relative})
    if(NOT built)
      set_property(GLOBAL PROPERTY quorlix_dos_object_${relative} TRUE)
      get_filename_component(object_dir ${object} DIRECTORY)
      file(MAKE_DIRECTORY ${object_dir})
      add_custom_command(
        OUTPUT ${object}
        COMMAND ${CMAKE_CXX_COMPILER} ${QUORLIX_DOS_CXX_FLAGS} ${arg_INCLUDES} -MD -MF ${object}.d
                -c ${source} -o ${object}
        DEPENDS ${source}
        DEPFILE ${object}.d
        COMMENT "DOS: compiling ${relative}"
        COMMAND_EXPAND_LISTS VERBATIM)
    endif()
    list(APPEND objects ${object})
  endforeach()
  set(${out_var} ${objects} PARENT_SCOPE)
endfunction()

# The static libraries of the Linux build that `libraries` are made of: they
# and every library they link, for DOS all freestanding.
function(quorlix_dos_library_closure out_var)
  set(pending ${ARGN})
  set(closure)
  while(pending)
    list(POP_FRONT pending library)
    if(NOT TARGET ${library} OR library IN_LIST closure)
      continue()
    endif()
    get_target_property(type ${library} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND closure ${library})
      get_target_property(links ${library} LINK_LIBRARIES)
      if(links)
        list(APPEND pending ${links})
      endif()
    endif()
  endwhile()
  set(${out_var} ${closure} PARENT_SCOPE)
endfunction()

# The DOS objects of `library`, compiled from its own sources.
function(quorlix_dos_library_objects out_var library)
  get_target_property(sources ${library} SOURCES)
  get_target_property(source_dir ${library} SOURCE_DIR)
  set(absolute)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
    list(APPEND absolute ${source})
  endforeach()
  quorlix_dos_include_options(includes ${library})
  quorlix_dos_objects(objects INCLUDES ${includes} SOURCES ${absolute})
  set(${out_var} ${objects} PARENT_SCOPE)
endfunction()

# The runtime of every DOS program: the services through interrupts, and the
# start-up code of COM and EXE programs.
quorlix_dos_objects(quorlix_dos_runtime_objects SOURCES
                    ${quorlix_realmode_dir}/src/realmode_dos.cpp
                    ${quorlix_realmode_dir}/src/realmode_files.cpp
                    ${quorlix_realmode_dir}/src/runtime.cpp)
quorlix_dos_objects(quorlix_dos_crt0 SOURCES ${quorlix_realmode_dir}/src/crt0.S)
quorlix_dos_objects(quorlix_dos_exe_start SOURCES ${quorlix_realmode_dir}/src/exe_start.S)
set(quorlix_dos_runtime_objects ${quorlix_dos_runtime_objects} CACHE INTERNAL "")
set(quorlix_dos_crt0 ${quorlix_dos_crt0} CACHE INTERNAL "")
set(quorlix_dos_exe_start ${quorlix_dos_exe_start} CACHE INTERNAL "")
# A target in the folder that made their rules, so that the programs of
# every other folder find them.
add_custom_target(dos_runtime DEPENDS ${quorlix_dos_runtime_objects} ${quorlix_dos_crt0}
                                      ${quorlix_dos_exe_start})

function(quorlix_dos_program target output)
  cmake_parse_arguments(PARSE_ARGV 2 arg "NO_START_UP;EXE;PACKED" "" "LIBRARIES")
  quorlix_dos_library_closure(libraries ${arg_LIBRARIES})
  set(includes)
  set(library_objects ${quorlix_dos_runtime_objects})
  foreach(library IN LISTS libraries)
    quorlix_dos_include_options(library_includes ${library})
    list(APPEND includes ${library_includes})
    quorlix_dos_library_objects(objects ${library})
    list(APPEND library_objects ${objects})
  endforeach()
  quorlix_dos_objects(entry_objects INCLUDES ${includes} SOURCES ${arg_UNPARSED_ARGUMENTS})
  # The program's shared code as one archive, so that it links only what it
  # uses, in path order, so that its layout does not hang on the order of
  # the libraries.
  list(SORT library_objects)
  set(archive ${output}.lib.a)
  add_custom_command(
    OUTPUT ${archive}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${archive}
    COMMAND ${CMAKE_CXX_COMPILER_AR} rcs ${archive} ${library_objects}
    DEPENDS ${library_objects}
    COMMENT "DOS: archiving the shared code of ${output}" VERBATIM)

  set(start_up ${quorlix_dos_crt0})
  set(linker_script ${quorlix_realmode_dir}/dos.ld)
  if(arg_EXE)
    set(start_up ${quorlix_dos_exe_start})
    set(linker_script ${quorlix_realmode_dir}/exe.ld)
  endif()
  if(arg_NO_START_UP)
    set(start_up)
  endif()
  set(elf ${output}.elf)
  set(image ${output})
  set(pack_commands)
  set(pack_depends)
  if(arg_PACKED)
    set(image ${output}.unpacked)
    set(pack_commands
        COMMAND ${QUORLIX_PYTHON} ${QUORLIX_DOS_PACK_DIR}/pack_exe.py ${CMAKE_CXX_COMPILER}
                ${CMAKE_OBJCOPY} ${CMAKE_NM} ${QUORLIX_DOS_PACK_DIR}/unpack_stub.S ${elf} ${image}
                ${output})
    set(pack_depends ${QUORLIX_DOS_PACK_DIR}/pack_exe.py ${QUORLIX_DOS_PACK_DIR}/unpack_stub.S)
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_CXX_COMPILER} ${QUORLIX_DOS_CXX_FLAGS} -static -Wl,-m,elf_i386
            -Wl,-T,${linker_script} -Wl,--gc-sections -Wl,--build-id=none
            -Wl,-z,noexecstack -Wl,--no-warn-rwx-segments -Wl,-Map=${output}.map -o ${elf}
            ${start_up} ${entry_objects} ${archive}
    COMMAND ${CMAKE_OBJCOPY} -O binary ${elf} ${image}
    ${pack_commands}
    DEPENDS ${start_up} ${entry_objects} ${archive} ${linker_script} ${pack_depends}
    COMMENT "DOS: linking ${output}" COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
  add_dependencies(${target} dos_runtime)
endfunction()
