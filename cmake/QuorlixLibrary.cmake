# SPDX-License-Identifier: GPL-2.0-or-later
# quorlix_add_tests(NAME DEPS...): the unit tests of the current folder,
# tests/*_test.cpp, as NAME_tests linked with DEPS. A new test file is picked
# up as it is added; the libraries' sources are listed in their folders.
function(quorlix_add_tests name)
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(test_sources)
    add_executable(${name}_tests ${test_sources})
    target_link_libraries(${name}_tests PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
    # At -O3, g++ 12 warns inside libstdc++'s std::string code that the tests
    # use (uninitialised members, overlapping copies): known false positives.
    # The libraries themselves keep both warnings.
    target_compile_options(${name}_tests PRIVATE
                           $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized -Wno-restrict>)
    # Each table case is named by its own name generator; the printed value
    # of a case (bytes that hold pointers) stays out of the test's name.
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES)
  endif()
endfunction()

# quorlix_add_test_programs(NAME): the programs of NAME_tests, in nasm:
# tests/programs/PROGRAM.asm is built as PROGRAM.com into the build folder,
# whose path the tests get as QUORLIX_TEST_PROGRAMS and load them from.
function(quorlix_add_test_programs name)
  find_program(QUORLIX_NASM nasm REQUIRED)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/programs/*.asm)
  set(directory ${CMAKE_CURRENT_BINARY_DIR}/test_programs)
  set(programs)
  foreach(source IN LISTS sources)
    get_filename_component(program_name ${source} NAME_WE)
    set(program ${directory}/${program_name}.com)
    add_custom_command(OUTPUT ${program}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
                       COMMAND ${QUORLIX_NASM} -f bin -o ${program} ${source}
                       DEPENDS ${source} COMMENT "nasm: ${program_name}.asm" VERBATIM)
    list(APPEND programs ${program})
  endforeach()
  add_custom_target(${name}_test_programs DEPENDS ${programs})
  add_dependencies(${name}_tests ${name}_test_programs)
  target_compile_definitions(${name}_tests PRIVATE QUORLIX_TEST_PROGRAMS="${directory}")
endfunction()

# A Linux program that starts as fast as a trivial one: the C++ runtime linked
# in, so that the dynamic loader has no libstdc++ symbols to bind at start.
# The sanitizer builds keep the shared runtime that their own libraries expect.
function(quorlix_host_program target)
  if(NOT QUORLIX_SANITIZE AND NOT QUORLIX_FUZZ)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# quorlix_bash_test(NAME SCRIPT TIMEOUT [LABEL LABEL] [ARGS ARG...]): a test
# NAME that runs the bash SCRIPT of the current source folder with ARGS, ended
# after TIMEOUT seconds.
function(quorlix_bash_test name script timeout)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "LABEL" "ARGS")
  add_test(NAME ${name} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${arg_ARGS})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
  if(arg_LABEL)
    set_tests_properties(${name} PROPERTIES LABELS ${arg_LABEL})
  endif()
endfunction()
