# Read by CTest (not by the configure step): turns one GoogleTest binary into one
# CTest entry per test suite, so `ctest -j` spreads a binary's suites over the
# cores. The binary's list of tests is asked for when CTest starts and kept next
# to it until the binary changes, so configuring and building never run it.
#
# Set by the caller (the per-binary file written by halvo_test):
#   HALVO_SUITES_NAME     prefix of the entries ("admin" -> "admin.SomeSuite")
#   HALVO_SUITES_BINARY   the test binary
#   HALVO_SUITES_SPLIT    suites whose tests get an entry each (long ones)
#   HALVO_SUITES_LONG     suites kept whole that take many seconds: they start first
#   HALVO_SUITES_TIMEOUT  time limit of one entry in seconds
#   HALVO_SUITES_ENV      environment of every entry (list of NAME=VALUE)
#   HALVO_SUITES_LOCKS    list of SUITE=LOCK: entries of SUITE take RESOURCE_LOCK LOCK

cmake_policy(VERSION 3.25)  # CTest reads this file without the project's policies

set(bin "${HALVO_SUITES_BINARY}")
set(name "${HALVO_SUITES_NAME}")

if(NOT EXISTS "${bin}")
  # Not built (a partial build): one entry that fails and says so.
  add_test("${name}.NOT_BUILT" "${bin}")
  return()
endif()

set(list_file "${bin}.suites")
if(NOT EXISTS "${list_file}" OR "${bin}" IS_NEWER_THAN "${list_file}")
  execute_process(COMMAND "${bin}" --gtest_list_tests
                  OUTPUT_VARIABLE listing ERROR_VARIABLE list_error RESULT_VARIABLE list_status
                  TIMEOUT 60)
  if(NOT list_status EQUAL 0)
    # The binary cannot even list its tests: run it whole so the failure shows.
    add_test("${name}.LIST_FAILED" "${bin}")
    set_tests_properties("${name}.LIST_FAILED" PROPERTIES TIMEOUT "${HALVO_SUITES_TIMEOUT}")
    return()
  endif()
  # "Suite.  # TypeParam = ..." then "  Test  # GetParam() = ...": keep the names.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(entries "")
  set(suite "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "  *#.*$" "" line "${line}")
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND entries "S ${suite}")
    elseif(line MATCHES "^  ([^ ].*)$" AND suite)
      list(APPEND entries "T ${suite}.${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(JOIN entries "\n" text)
  file(WRITE "${list_file}" "${text}\n")
endif()

file(STRINGS "${list_file}" entries)

# A suite named in SPLIT, LONG or LOCKS that the binary does not hold (renamed,
# or removed) gets an entry that fails and says so, instead of dropping out.
set(listed_suites "")
foreach(entry IN LISTS entries)
  if(entry MATCHES "^S (.*)$")
    list(APPEND listed_suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
set(named_suites ${HALVO_SUITES_SPLIT} ${HALVO_SUITES_LONG})
foreach(lock IN LISTS HALVO_SUITES_LOCKS)
  string(REGEX REPLACE "=.*$" "" suite "${lock}")
  list(APPEND named_suites "${suite}")
endforeach()
foreach(suite IN LISTS named_suites)
  if(NOT suite IN_LIST listed_suites)
    string(MAKE_C_IDENTIFIER "${suite}" id)
    add_test("${name}.UNKNOWN_SUITE.${id}" sh -c "echo 'tests/CMakeLists.txt names the suite $1, which this binary does not hold' >&2; exit 1" sh "${suite}")
  endif()
endforeach()

set(current "")
foreach(entry IN LISTS entries)
  string(SUBSTRING "${entry}" 0 1 kind)
  string(SUBSTRING "${entry}" 2 -1 what)
  if(kind STREQUAL "S")
    set(current "${what}")
    if(what IN_LIST HALVO_SUITES_SPLIT)
      continue()
    endif()
    set(test "${name}.${what}")
    set(filter "${what}.*")
    if(what IN_LIST HALVO_SUITES_LONG)
      set(cost 20)
    else()
      set(cost 0)
    endif()
  elseif(current IN_LIST HALVO_SUITES_SPLIT)
    set(test "${name}.${what}")
    set(filter "${what}")
    set(cost 10)
  else()
    continue()
  endif()
  add_test("${test}" "${bin}" "--gtest_filter=${filter}" --gtest_brief=1)
  # The long entries start first until CTest has timings of its own from a run
  # (a fresh clone has none): else one of them may start last and run alone.
  set_tests_properties("${test}" PROPERTIES TIMEOUT "${HALVO_SUITES_TIMEOUT}" ENVIRONMENT "${HALVO_SUITES_ENV}"
                       COST ${cost})
  foreach(lock IN LISTS HALVO_SUITES_LOCKS)
    if(lock MATCHES "^([^=]+)=(.+)$" AND CMAKE_MATCH_1 STREQUAL current)
      set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endforeach()
