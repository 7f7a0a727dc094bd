# Run by ctest (through the include file of orvik_add_test_suites): lists the suites of ORVIK_TEST_EXE and
# writes ORVIK_TEST_SUITES_FILE with one CTest test per suite, or per group of short suites.
cmake_policy(VERSION 3.25)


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
set(suites "")
foreach(line IN LISTS suite_lines)
  string(STRIP "${line}" line)
  string(REGEX REPLACE "  #.*$" "" line "${line}")
  if(line MATCHES "^(.+)\\.$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()

# The suites that take long enough to be worth a process of their own: those in the costs file
# (seconds of an earlier run). The others run ORVIK_TEST_GROUP at a time in one process, in the order
# they are listed: most suites take less time than a sanitized process takes to start and end.
set(costly "")
if(ORVIK_TEST_COSTS_FILE AND EXISTS "${ORVIK_TEST_COSTS_FILE}")
  file(STRINGS "${ORVIK_TEST_COSTS_FILE}" cost_lines)
  foreach(cost_line IN LISTS cost_lines)
    if(cost_line MATCHES "^${ORVIK_TEST_TARGET}\\.([^ ]+) ")
      list(APPEND costly "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()
if(NOT ORVIK_TEST_GROUP)
  set(ORVIK_TEST_GROUP 1)
endif()

# One CTest test per group: "<target>.<suite>" alone, "<target>.<suite>+<suite>+..." grouped.
set(groups "")
set(group "")
set(group_size 0)
foreach(suite IN LISTS suites)
  if(suite IN_LIST costly)
    list(APPEND groups "${suite}")
    continue()
  endif()
  if(group_size EQUAL ORVIK_TEST_GROUP)
    list(APPEND groups "${group}")
    set(group "")
    set(group_size 0)
  endif()
  if(group_size EQUAL 0)
    set(group "${suite}")
  else()
    string(APPEND group "+${suite}")
  endif()
  math(EXPR group_size "${group_size} + 1")
endforeach()
if(group_size GREATER 0)
  list(APPEND groups "${group}")
endif()

file(MAKE_DIRECTORY "${ORVIK_TEST_XML_DIR}")
set(script "")
foreach(group IN LISTS groups)
  set(name "${ORVIK_TEST_TARGET}.${group}")
  string(REPLACE "+" ".*:" filter "${group}")
  string(REPLACE "/" "_" xml_name "${name}")
  string(APPEND script
    "add_test([==[${name}]==] [==[${ORVIK_TEST_EXE}]==] [==[--gtest_filter=${filter}.*]==] "
    "[==[--gtest_output=xml:${ORVIK_TEST_XML_DIR}/${xml_name}.xml]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${ORVIK_TEST_TIMEOUT} "
    "LABELS [==[${ORVIK_TEST_TARGET}]==] ENVIRONMENT [==[${ORVIK_TEST_ENVIRONMENT}]==])\n")
endforeach()
file(WRITE "${ORVIK_TEST_SUITES_FILE}" "${script}")
