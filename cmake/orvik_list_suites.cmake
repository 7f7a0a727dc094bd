# Run by ctest (through the include file of orvik_add_test_suites): lists the suites of ORVIK_TEST_EXE and
# writes ORVIK_TEST_SUITES_FILE with one CTest test per suite.

execute_process(COMMAND "${ORVIK_TEST_EXE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  # A binary that cannot even list its tests shows up as one failing test rather than as no tests at all.
  file(WRITE "${ORVIK_TEST_SUITES_FILE}"
       "add_test([==[${ORVIK_TEST_TARGET}.LIST_FAILED]==] [==[${ORVIK_TEST_EXE}]==] --gtest_list_tests)\n")
  message(WARNING "${ORVIK_TEST_TARGET} could not list its tests (${result}):\n${errors}")
  return()
endif()

# Suite lines start in the first column and end with "."; GoogleTest may add "  # TypeParam = ..." after them.
string(REGEX MATCHALL "(^|\n)[^ \n][^\n]*" suite_lines "${listing}")
file(MAKE_DIRECTORY "${ORVIK_TEST_XML_DIR}")
set(script "")
foreach(line IN LISTS suite_lines)
  string(STRIP "${line}" line)
  string(REGEX REPLACE "  #.*$" "" line "${line}")
  if(NOT line MATCHES "^(.+)\\.$")
    continue()
  endif()
  set(suite "${CMAKE_MATCH_1}")
  set(name "${ORVIK_TEST_TARGET}.${suite}")
  string(REPLACE "/" "_" xml_name "${name}")
  string(APPEND script
    "add_test([==[${name}]==] [==[${ORVIK_TEST_EXE}]==] [==[--gtest_filter=${suite}.*]==] "
    "[==[--gtest_output=xml:${ORVIK_TEST_XML_DIR}/${xml_name}.xml]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${ORVIK_TEST_TIMEOUT} "
    "LABELS [==[${ORVIK_TEST_TARGET}]==] ENVIRONMENT [==[${ORVIK_TEST_ENVIRONMENT}]==])\n")
endforeach()
file(WRITE "${ORVIK_TEST_SUITES_FILE}" "${script}")
