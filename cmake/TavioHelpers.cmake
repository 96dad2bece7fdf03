# Build helpers shared by every library folder.
#
#   tavio_library(NAME [DEPS libs...] [PRECOMPILE headers... | PRECOMPILE_FROM target])
#       A static library of every .cpp under the calling folder, except those under
#       tests/, fuzz/, bench/ and programs/ (executables). Include paths are rooted at the repository, so a header
#       is included as "datasource/zip/reader.h". Built in batches (tavio_unity) with the common
#       headers precompiled: base's, PRECOMPILE_FROM's (a target with the same compile
#       definitions), or its own set with the extra PRECOMPILE headers.
#   tavio_tests(NAME [DEPS libs...] [PRECOMPILE headers... | PRECOMPILE_FROM target])
#       One GoogleTest executable NAME_tests of every .cpp under tests/, linked with the
#       library; each of its suites is one CTest test (tavio_register_test_suites). Built in batches, with base_tests'
#       precompiled headers (GoogleTest's among them) or its own set with the extra ones.
#   tavio_fuzzer(NAME SOURCE [SOURCES files...] [DEPS libs...])
#       A libFuzzer target (only in a TAVIO_FUZZ build); scripts/fuzz-smoke runs each briefly.
#       SOURCES (relative to the calling folder) are the parser's own files, compiled into the
#       target: the sanitised build then compiles only those, not the whole library they live in.
#   tavio_sanitized_test(NAME SOURCE [DEPS libs...])
#       A GoogleTest executable of one test file (only in a TAVIO_FUZZ build), for the tests of
#       memory faults that a plain build may not show; scripts/fuzz-smoke runs each.
#   tavio_unity(TARGET)
#       Compiles the target's sources in batches of files joined into one translation unit
#       (-DTAVIO_UNITY=OFF compiles each on its own): the shared headers are parsed once a batch.
#       The files of a batch share one anonymous namespace, so each file's own names must differ
#       from its neighbours': a test file keeps its helpers, using-declarations and tests in a
#       namespace named after the file, inside the anonymous one.
#   tavio_compile_alone(TARGET sources...)
#       Keeps sources out of the batches: those whose headers (X11's macros) break the files
#       after them.
#   tavio_precompile(TARGET [HEADERS headers...] [REUSE_FROM target])
#       Precompiles the standard library and fmt headers with the extra HEADERS for the target
#       (-DTAVIO_PCH=OFF leaves them out), or reuses another target's precompiled headers: that
#       target's compile definitions and options must be the same.

option(TAVIO_UNITY "Compile each target's sources in batches (unity build)" ON)
option(TAVIO_PCH "Precompile the headers nearly every file includes" ON)
set(TAVIO_UNITY_BATCH 16 CACHE STRING "Sources per unity-build batch")
# The tests' own code is compiled with less optimisation than the libraries it tests: it builds
# a third faster and the code under test is the same.
set(TAVIO_TESTS_OPTIMIZE "-O1" CACHE STRING "Optimisation of the test sources in a Release build")

# The headers nearly every file includes: parsed once per target instead of once per file.
set(TAVIO_PCH_COMMON
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex> <optional> <set> <span>
  <string> <string_view> <thread> <utility> <variant> <vector>
  <fmt/format.h>)
set(TAVIO_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h>)
# The window layer's: for the targets built on SDL and Dear ImGui.
set(TAVIO_PCH_UI <SDL.h> <imgui.h>)

function(tavio_unity target)
  if(TAVIO_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${TAVIO_UNITY_BATCH})
  endif()
endfunction()

function(tavio_compile_alone target)
  if(NOT TARGET ${target})
    return()
  endif()
  foreach(source ${ARGN})
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

function(tavio_apply_pch_reuse)
  get_property(pairs GLOBAL PROPERTY TAVIO_PCH_REUSE)
  foreach(pair ${pairs})
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 target)
    list(GET pair 1 from)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endforeach()
endfunction()

function(tavio_precompile target)
  cmake_parse_arguments(ARG "" "REUSE_FROM" "HEADERS" ${ARGN})
  if(NOT TAVIO_PCH)
    return()
  endif()
  if(ARG_REUSE_FROM)
    # Set once every folder is read: the other target may be defined after this one (audio
    # reuses the platform's).
    set_property(GLOBAL APPEND PROPERTY TAVIO_PCH_REUSE "${target}=${ARG_REUSE_FROM}")
    get_property(deferred GLOBAL PROPERTY TAVIO_PCH_REUSE_DEFERRED)
    if(NOT deferred)
      set_property(GLOBAL PROPERTY TAVIO_PCH_REUSE_DEFERRED ON)
      cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tavio_apply_pch_reuse)
    endif()
  else()
    target_precompile_headers(${target} PRIVATE ${TAVIO_PCH_COMMON} ${ARG_HEADERS})
  endif()
endfunction()

function(tavio_library name)
  cmake_parse_arguments(ARG "" "PRECOMPILE_FROM" "DEPS;PRECOMPILE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/(tests|fuzz|bench|programs)/")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tavio_unity(${name})
  if(ARG_PRECOMPILE_FROM)
    tavio_precompile(${name} REUSE_FROM ${ARG_PRECOMPILE_FROM})
  elseif(ARG_PRECOMPILE OR name STREQUAL "base")
    tavio_precompile(${name} HEADERS ${ARG_PRECOMPILE})
  else()
    tavio_precompile(${name} REUSE_FROM base)
  endif()
endfunction()

# One CTest test per GoogleTest suite of the target, listed after each build of it.
function(tavio_register_test_suites target)
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(ctest_include ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}> -D CTEST_FILE=${ctest_file}
      -D TEST_TIMEOUT=900 -D WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}
      -P ${PROJECT_SOURCE_DIR}/cmake/TavioTestSuites.cmake
    BYPRODUCTS ${ctest_file}
    VERBATIM)
  file(WRITE ${ctest_include}
    "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\nelse()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${ctest_include})
endfunction()

function(tavio_tests name)
  if(NOT TAVIO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "PRECOMPILE_FROM" "DEPS;PRECOMPILE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name}_tests PRIVATE
    TAVIO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TAVIO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_compile_options(${name}_tests PRIVATE $<$<CONFIG:Release>:${TAVIO_TESTS_OPTIMIZE}>)
  tavio_register_test_suites(${name}_tests)
  tavio_unity(${name}_tests)
  if(ARG_PRECOMPILE_FROM)
    tavio_precompile(${name}_tests REUSE_FROM ${ARG_PRECOMPILE_FROM})
  elseif(ARG_PRECOMPILE OR name STREQUAL "base")
    tavio_precompile(${name}_tests HEADERS ${TAVIO_PCH_TESTS} ${ARG_PRECOMPILE})
  else()
    tavio_precompile(${name}_tests REUSE_FROM base_tests)
  endif()
endfunction()

function(tavio_sanitized_test name source)
  if(NOT TAVIO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/sanitized-tests)
  add_dependencies(sanitized_tests ${name})
endfunction()

function(tavio_fuzzer name source)
  if(NOT TAVIO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${source} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
  add_dependencies(fuzzers ${name})
endfunction()
