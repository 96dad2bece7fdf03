# Build helpers shared by every library folder.
#
#   tavio_library(NAME [DEPS libs...])
#       A static library of every .cpp under the calling folder, except those under
#       tests/, fuzz/, bench/ and programs/ (executables). Include paths are rooted at the repository, so a header
#       is included as "datasource/zip/reader.h".
#   tavio_tests(NAME [DEPS libs...] [LABELS ...])
#       One GoogleTest executable NAME_tests of every .cpp under tests/, linked with the
#       library; every test is registered with CTest.
#   tavio_fuzzer(NAME SOURCE [DEPS libs...])
#       A libFuzzer target (only in a TAVIO_FUZZ build); scripts/fuzz-smoke runs each briefly.

function(tavio_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/(tests|fuzz|bench|programs)/")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

function(tavio_tests name)
  if(NOT TAVIO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name}_tests PRIVATE
    TAVIO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TAVIO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
endfunction()

function(tavio_fuzzer name source)
  if(NOT TAVIO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
  add_dependencies(fuzzers ${name})
endfunction()
