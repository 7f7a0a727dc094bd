# Registers a GoogleTest binary with CTest as one test per test suite.
#
# Starting a sanitized Qt test binary costs about a second, which for one process per test was a large part of
# the test run. One process per suite keeps a crash, a hang or a leaked global inside its own suite while
# starting each binary far fewer times. Every suite writes its GoogleTest XML report to
# <build>/test-results, from which scripts/test counts the single tests.
#
# The suites are listed when ctest runs (the binary may need a display or a bus that the build does not have),
# and listed again only after the binary changed.

set(_ORVIK_LIST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/orvik_list_suites.cmake")

# orvik_add_test_suites(<target> [TIMEOUT <seconds per suite>] [GROUP <suites per process>]
#                       [ENVIRONMENT <VAR=value>...])
# GROUP > 1 runs that many short suites (those not named in tests/suite_costs.txt) in one process: a
# sanitized process costs about half a second to start and end, more than most suites take to run.
function(orvik_add_test_suites target)
  cmake_parse_arguments(arg "" "TIMEOUT;GROUP" "ENVIRONMENT" ${ARGN})
  # A test binary starts once per suite. As a position-independent executable its several hundred
  # thousand sanitizer-instrumented globals are relocated at every start, half of what the start costs;
  # linked at a fixed address they are resolved by the linker once.
  target_link_options(${target} PRIVATE -no-pie)
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 900)
  endif()
  if(NOT arg_GROUP)
    set(arg_GROUP 1)
  endif()
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  set(xml_dir "${CMAKE_BINARY_DIR}/test-results")
  string(REPLACE ";" "\\;" env "${arg_ENVIRONMENT}")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(ORVIK_TEST_TARGET [==[${target}]==])
set(ORVIK_TEST_EXE [==[$<TARGET_FILE:${target}>]==])
set(ORVIK_TEST_SUITES_FILE [==[${suites_file}]==])
set(ORVIK_TEST_XML_DIR [==[${xml_dir}]==])
set(ORVIK_TEST_TIMEOUT ${arg_TIMEOUT})
set(ORVIK_TEST_GROUP ${arg_GROUP})
set(ORVIK_TEST_COSTS_FILE [==[${PROJECT_SOURCE_DIR}/tests/suite_costs.txt]==])
set(ORVIK_TEST_ENVIRONMENT [==[${env}]==])
if(NOT EXISTS \"\${ORVIK_TEST_EXE}\")
  add_test(\${ORVIK_TEST_TARGET}_NOT_BUILT \${ORVIK_TEST_TARGET}_NOT_BUILT)
elseif(NOT EXISTS \"\${ORVIK_TEST_SUITES_FILE}\" OR \"\${ORVIK_TEST_EXE}\" IS_NEWER_THAN \"\${ORVIK_TEST_SUITES_FILE}\")
  include([==[${_ORVIK_LIST_SUITES_SCRIPT}]==])
endif()
if(EXISTS \"\${ORVIK_TEST_SUITES_FILE}\")
  include(\"\${ORVIK_TEST_SUITES_FILE}\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
