# Run after a test executable is built (cmake -P): lists its GoogleTest suites and writes one
# CTest test per suite into CTEST_FILE. A suite runs in one process, so the start of the
# process (the time-zone tables, fonts, the GPU context of the window tests) is paid once per
# suite rather than once per test; a failing test still names itself in the suite's output.
#
#   -D TEST_EXECUTABLE=...  -D CTEST_FILE=...  -D TEST_TIMEOUT=seconds  -D WORKING_DIR=...

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}" OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 120)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${listed}):\n${listing}")
endif()

set(script "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends with a dot (before any "# TypeParam"
  # note); its tests follow, indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    # Suites that run the real program or encode videos take the longest: they start first, so
    # that on a small machine none of them is left running alone at the end (a fresh build has
    # no timings yet).
    set(cost 0)
    if(suite MATCHES "ProgramTest$")
      set(cost 100)
    elseif(suite MATCHES "Export")
      set(cost 50)
    endif()
    string(APPEND script
      "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==] TIMEOUT ${TEST_TIMEOUT} COST ${cost})\n")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
