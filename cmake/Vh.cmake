# Shared build helpers: warnings, sanitizers, fuzz instrumentation and the
# vh_library / vh_test / vh_fuzzer / vh_benchmark wrappers every folder uses.

find_program(VH_CCACHE ccache)
if(VH_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VH_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VH_CCACHE})
endif()

# lld links the many test programs several times faster than the default
# linker, for clang and GCC alike.
option(VH_LLD "Link with lld when it is installed" ON)
find_program(VH_LLD_PROGRAM ld.lld)
if(VH_LLD AND VH_LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()

set(VH_WARNINGS -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Names are cut into fixed-size buffers on purpose (the file formats and
  # the engine's tables hold them that way); GCC would flag every such cut.
  list(APPEND VH_WARNINGS -Wno-format-truncation)
  # A unity build includes each source file into a batch file, so GCC takes
  # a type from a file's anonymous namespace used by that file's own classes
  # (every test fixture) for one from a header shared between files.
  list(APPEND VH_WARNINGS -Wno-subobject-linkage)
endif()

if(VH_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer build: only the tests labelled "threads" (code shared by the
# main thread and the game server thread) are built, through `threads_tests`.
if(VH_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(NOT TARGET threads_tests)
  add_custom_target(threads_tests)
endif()

if(VH_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VH_FUZZ needs clang (libFuzzer)")
  endif()
  # Every library carries coverage instrumentation so the fuzzers can link it.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# vh_collect_targets(out folder...): every target defined in the named
# top-level folders and the folders below them, in the order CMake met them.
function(vh_collect_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    vh_collect_targets_below(${sub} sub_found)
    list(APPEND found ${sub_found})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
function(vh_collect_targets out)
  set(found)
  foreach(top ${ARGN})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${top}/CMakeLists.txt)
      vh_collect_targets_below(${CMAKE_SOURCE_DIR}/${top} below)
      list(APPEND found ${below})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# vh_library(name SOURCES ... [LIBS ...] [INTERFACE])
function(vh_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VH_WARNINGS})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# vh_program(name SOURCES ... [LIBS ...]): a program placed in game/bin.
function(vh_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VH_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VH_BIN_DIR})
endfunction()

# vh_test(name SOURCES ... [LIBS ...] [LABELS ...] [FIXTURES ...]): one GoogleTest
# binary, one CTest case (VH_TEST_EACH_CASE: each of its tests a CTest case of
# its own). FIXTURES names CTest fixtures every case needs (sample_content: the
# sample world written into the build's game folder).
#
# A program runs all its tests in one process by default: starting a process
# (its libraries, its sanitizer runtime) cost more than most tests, and a run
# of every case on its own took a third of the suite's time for nothing.
option(VH_TEST_EACH_CASE "Register each GoogleTest case as a CTest case of its own" OFF)
#
# A test program's own code is compiled without optimisation and with line
# tables only, whatever the build type: assertion-heavy test bodies cost more
# to optimise than the whole game, and what the tests check is the libraries,
# which keep the build type's flags (so a fault that only the optimizer brings
# out still shows in an optimized build's suite).
set(VH_TEST_CODE_FLAGS -O0 -g1)

# Every test program shares one precompiled GoogleTest header: parsing it was
# a third of a small test file's compile. Only that header: a larger one (the
# standard library besides) grows past 100 MB and costs more to load than it
# saves. It is built once, by `vh_test_pch`, with the flags and definitions
# every test program gets.
option(VH_TEST_PCH "Share one precompiled header between the test programs" ON)
function(vh_test_settings name)
  target_compile_options(${name} PRIVATE ${VH_WARNINGS} ${VH_TEST_CODE_FLAGS})
  target_compile_definitions(${name} PRIVATE
    VH_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VH_FIXTURE_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
    VH_GAME_DIR="${VH_GAME_DIR}")
endfunction()
function(vh_use_test_pch name)
  if(NOT VH_TEST_PCH)
    return()
  endif()
  if(NOT TARGET vh_test_pch)
    add_library(vh_test_pch STATIC ${CMAKE_SOURCE_DIR}/tests/support/test_pch.cpp)
    vh_test_settings(vh_test_pch)
    target_link_libraries(vh_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(vh_test_pch PRIVATE <gtest/gtest.h>)
  endif()
  target_precompile_headers(${name} REUSE_FROM vh_test_pch)
endfunction()

# The CTest properties of a whole-client test (see WHOLE_CLIENT below).
set(VH_WHOLE_CLIENT_TEST RESOURCE_LOCK whole_client COST 100)

# NO_PCH: for a program whose libraries change the code model (Qt's
# position-independent code), which a shared header cannot serve.
# EACH_CASE: for a program whose cases need a process each (a library that
# reads its configuration once per process).
# LOCKS: names of what the program's cases hold that no other program may
# hold at the same time (a fixed port, say).
# WHOLE_CLIENT: for a program that plays the whole client with its server
# thread, whose game runs on the wall clock: CTest runs one such program at a
# time (two at once on a small machine starve each other's frames) and starts
# them early, so the chain of them does not end the run alone.
function(vh_test name)
  if(NOT VH_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "NO_PCH;EACH_CASE;WHOLE_CLIENT" "" "SOURCES;LIBS;LABELS;FIXTURES;LOCKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  vh_test_settings(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT A_NO_PCH)
    vh_use_test_pch(${name})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # An empty value would swallow the next property name: name only those set.
  set(props)
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  if(A_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${A_FIXTURES}")
  endif()
  set(locks ${A_LOCKS})
  if(A_WHOLE_CLIENT)
    list(APPEND props COST 100)
    list(APPEND locks whole_client)
  endif()
  if(locks)
    list(APPEND props RESOURCE_LOCK "${locks}")
  endif()
  if(VH_TEST_EACH_CASE OR A_EACH_CASE)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests PROPERTIES ${props})
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(props)
      set_tests_properties(${name} PROPERTIES ${props})
    endif()
  endif()
  if("threads" IN_LIST A_LABELS)
    add_dependencies(threads_tests ${name})
  endif()
endfunction()

# vh_fuzzer(name SOURCES ... [LIBS ...] [CORPUS dir] [RUNS n]): a libFuzzer target,
# plus a short CTest run over its seed corpus.
function(vh_fuzzer name)
  if(NOT VH_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "CORPUS;RUNS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VH_WARNINGS} -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(NOT A_RUNS)
    set(A_RUNS 20000)
  endif()
  set(corpus_args)
  if(A_CORPUS)
    # Work on a copy so the run never writes into the source tree.
    set(work ${CMAKE_BINARY_DIR}/fuzz/${name}_corpus)
    add_test(NAME fuzz.${name}
      COMMAND ${CMAKE_COMMAND} -E env sh -c "rm -rf '${work}' && mkdir -p '${work}' && cp -r '${A_CORPUS}/.' '${work}/' && '$<TARGET_FILE:${name}>' -runs=${A_RUNS} -max_total_time=30 -rss_limit_mb=2048 -artifact_prefix='${CMAKE_BINARY_DIR}/fuzz/${name}-' '${work}'")
  else()
    add_test(NAME fuzz.${name} COMMAND ${name} -runs=${A_RUNS} -max_total_time=30 -rss_limit_mb=2048 -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/${name}-)
  endif()
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()

# vh_benchmark(name SOURCES ... [LIBS ...]): a Google Benchmark program (not a test).
function(vh_benchmark name)
  if(NOT VH_BENCH)
    return()
  endif()
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VH_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
