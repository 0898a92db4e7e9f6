# Run after a test executable is linked: lists its tests and writes the ctest
# entries for them: one per suite of CHUNK tests, several smaller suites together up
# to CHUNK tests, or groups of at most CHUNK tests of a larger suite. Starting a
# sanitized test process costs more than most tests, so a process per test would
# spend most of the run starting processes.
#
# Inputs: EXECUTABLE, TARGET, OUTPUT (the file ctest includes), CHUNK,
# RESULTS (the folder for each entry's XML report), ENVIRONMENT (a
# "|"-separated list of NAME=value for every entry) and SEPARATE (a regular
# expression of suites left out, which the caller runs itself) and FIRST (a
# regular expression of suites that take far longer than their count of tests
# says, which start before everything else, one entry per test, so that their tests
# run side by side) and ALONE (a regular expression of suites that share an entry with
# no other suite) and LAUNCHER (what runs each entry's command: it runs an entry again
# once when the leak sanitizer's own tracer failed as the process ended).

set(listing "${OUTPUT}.listing.json")
execute_process(
  COMMAND "${EXECUTABLE}" --gtest_list_tests "--gtest_output=json:${listing}"
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${EXECUTABLE} failed (${status}):\n${errors}")
endif()
file(READ "${listing}" json)
file(REMOVE "${listing}")

string(REPLACE "|" ";" environment "${ENVIRONMENT}")
# Entries are named after the module and the suite, since suites of different
# modules may share a name.
string(REGEX REPLACE "^tests_" "" module "${TARGET}")
set(script "# Generated from ${TARGET}'s own list of tests.\n")
# Entries with more tests start first (COST), so that a large suite is not the
# last thing left running.
macro(tessal_write_entry name filter count)
  string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" report "${name}")
  set(cost ${count})
  if(FIRST AND suite MATCHES "${FIRST}")
    math(EXPR cost "${count} + 1000")
  endif()
  string(APPEND script
    "add_test([==[${name}]==] \"${LAUNCHER}\" \"${EXECUTABLE}\" [==[--gtest_filter=${filter}]==]"
    " \"--gtest_output=xml:${RESULTS}/${report}.xml\")\n"
    "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT [==[${environment}]==]"
    " LABELS ${TARGET} COST ${cost})\n")
endmacro()

# Suites smaller than CHUNK share an entry, up to CHUNK tests in all, named after each
# of them: most suites hold a few tests that take less than the process's start.
set(pendingName "")
set(pendingFilter "")
set(pendingCount 0)
macro(tessal_flush_pending)
  if(pendingCount GREATER 0)
    # None of them starts first (those have entries of their own).
    set(currentSuite "${suite}")
    set(suite "")
    tessal_write_entry("${module}.${pendingName}" "${pendingFilter}" ${pendingCount})
    set(suite "${currentSuite}")
  endif()
  set(pendingName "")
  set(pendingFilter "")
  set(pendingCount 0)
endmacro()

string(JSON suiteCount LENGTH "${json}" testsuites)
if(suiteCount GREATER 0)
  math(EXPR lastSuite "${suiteCount} - 1")
  foreach(s RANGE ${lastSuite})
    string(JSON suite GET "${json}" testsuites ${s} name)
    if(SEPARATE AND suite MATCHES "${SEPARATE}")
      continue()
    endif()
    string(JSON testCount LENGTH "${json}" testsuites ${s} testsuite)
    if(FIRST AND suite MATCHES "${FIRST}")
      math(EXPR lastTest "${testCount} - 1")
      foreach(t RANGE ${lastTest})
        string(JSON test GET "${json}" testsuites ${s} testsuite ${t} name)
        tessal_write_entry("${module}.${suite}.${test}" "${suite}.${test}" 1)
      endforeach()
      continue()
    endif()
    if(testCount LESS CHUNK AND NOT (ALONE AND suite MATCHES "${ALONE}"))
      math(EXPR together "${pendingCount} + ${testCount}")
      if(together GREATER CHUNK)
        tessal_flush_pending()
      endif()
      if(pendingCount GREATER 0)
        string(APPEND pendingName "+")
        string(APPEND pendingFilter ":")
      endif()
      string(APPEND pendingName "${suite}")
      string(APPEND pendingFilter "${suite}.*")
      math(EXPR pendingCount "${pendingCount} + ${testCount}")
      continue()
    endif()
    if(testCount LESS_EQUAL CHUNK)
      tessal_write_entry("${module}.${suite}" "${suite}.*" ${testCount})
      continue()
    endif()
    math(EXPR lastTest "${testCount} - 1")
    set(filter "")
    set(inChunk 0)
    set(part 1)
    foreach(t RANGE ${lastTest})
      string(JSON test GET "${json}" testsuites ${s} testsuite ${t} name)
      if(filter)
        string(APPEND filter ":")
      endif()
      string(APPEND filter "${suite}.${test}")
      math(EXPR inChunk "${inChunk} + 1")
      if(inChunk EQUAL CHUNK OR t EQUAL lastTest)
        tessal_write_entry("${module}.${suite}#${part}" "${filter}" ${inChunk})
        set(filter "")
        set(inChunk 0)
        math(EXPR part "${part} + 1")
      endif()
    endforeach()
  endforeach()
  tessal_flush_pending()
endif()
file(WRITE "${OUTPUT}" "${script}")
