# Included by CTest (a directory's TEST_INCLUDE_FILES) for each offscreen test program: lists the
# program's cases and adds them as CTest tests "<label>.<Suite>.<Case>". Each suite runs in one
# process, the CTest test "<label>.<Suite>" (support/case-batch.sh), which the suite's cases need
# as a fixture; each case then reports its own outcome (support/case-result.sh). The cases and
# suites named in QX_ISOLATED ("Suite.Case" or "Suite") run each in a process of their own.
#
# Set by the including file (QX_INCLUDE): QX_BIN, QX_LABEL, QX_WORKDIR, QX_LIST (the generated file),
# QX_RESULTS (folder of the suites' outcomes), QX_SUPPORT, QX_TIMEOUT, QX_ENV, QX_ENVMOD,
# QX_MEDIA (ON/OFF), QX_ISOLATED (cases and suites that need a process of their own).

if(NOT EXISTS "${QX_BIN}")
  add_test("${QX_LABEL}_NOT_BUILT" "${QX_BIN}")
  return()
endif()

# The list is made again when the program, the including file (its settings) or this script is
# newer than it.
if(NOT EXISTS "${QX_LIST}" OR "${QX_BIN}" IS_NEWER_THAN "${QX_LIST}" OR "${QX_INCLUDE}" IS_NEWER_THAN "${QX_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${QX_LIST}")
  execute_process(COMMAND "${QX_BIN}" --gtest_list_tests WORKING_DIRECTORY "${QX_WORKDIR}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
  if(NOT status EQUAL 0)
    message(WARNING "${QX_BIN} --gtest_list_tests failed: ${status}")
    add_test("${QX_LABEL}_NOT_LISTED" "${QX_BIN}" --gtest_list_tests)
    return()
  endif()
  set(common "LABELS [==[${QX_LABEL}]==] WORKING_DIRECTORY [==[${QX_WORKDIR}]==] ENVIRONMENT [==[${QX_ENV}]==] ENVIRONMENT_MODIFICATION [==[${QX_ENVMOD}]==]")
  set(caseProps "${common} TIMEOUT ${QX_TIMEOUT} SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
  set(media "")
  if(QX_MEDIA)
    set(media media)
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(out "")
  set(suite "")
  set(cases "")
  set(shown "")
  # Writes the tests of the suite read so far: a case named in QX_ISOLATED (as Suite.Case, or
  # its whole suite) runs alone; the others run in the suite's one process.
  macro(qx_flush_suite)
    if(suite)
      string(REPLACE "/" "~" dir "${suite}")
      set(dir "${QX_RESULTS}/${dir}")
      set(alone "")
      set(batched 0)
      list(FIND QX_ISOLATED "${suite}" whole)
      foreach(c s IN ZIP_LISTS cases shown)
        list(FIND QX_ISOLATED "${suite}.${c}" one)
        set(name "${QX_LABEL}.${suite}.${s}")
        if(NOT whole EQUAL -1 OR NOT one EQUAL -1)
          string(APPEND alone ":${suite}.${c}")
          string(APPEND out "add_test([=[${name}]=] [==[${QX_BIN}]==] [==[--gtest_filter=${suite}.${c}]==] --gtest_also_run_disabled_tests)\n"
            "set_tests_properties([=[${name}]=] PROPERTIES ${caseProps} FIXTURES_REQUIRED [==[${media}]==])\n")
        else()
          math(EXPR batched "${batched} + 1")
          string(APPEND out "add_test([=[${name}]=] bash [==[${QX_SUPPORT}/case-result.sh]==] [==[${dir}]==] [==[${QX_BIN}]==] [==[${suite}.${c}]==])\n"
            "set_tests_properties([=[${name}]=] PROPERTIES ${caseProps} FIXTURES_REQUIRED [==[${media};suite:${QX_LABEL}.${suite}]==])\n")
        endif()
      endforeach()
      if(batched GREATER 0)
        set(filter "${suite}.*")
        if(alone)
          string(SUBSTRING "${alone}" 1 -1 alone)
          set(filter "${filter}-${alone}")
        endif()
        # The suite's run is ended after a generous bound; the cases it did not reach run alone.
        math(EXPR seconds "120 + 30 * ${batched}")
        math(EXPR timeout "${seconds} + 60")
        string(APPEND out "add_test([=[${QX_LABEL}.${suite}]=] bash [==[${QX_SUPPORT}/case-batch.sh]==] [==[${dir}]==] [==[${QX_BIN}]==] [==[${filter}]==] ${seconds})\n"
          "set_tests_properties([=[${QX_LABEL}.${suite}]=] PROPERTIES ${common} TIMEOUT ${timeout} FIXTURES_SETUP [==[suite:${QX_LABEL}.${suite}]==] FIXTURES_REQUIRED [==[${media}]==])\n")
      endif()
    endif()
  endmacro()
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.( .*)?$")
      qx_flush_suite()
      set(suite "${CMAKE_MATCH_1}")
      set(cases "")
      set(shown "")
    elseif(line MATCHES "^  ([^ #]+)")
      set(c "${CMAKE_MATCH_1}")
      list(APPEND cases "${c}")
      # A value-parameterised case is named by its value, as GoogleTest's own CTest listing does.
      set(name "${c}")
      if(line MATCHES "# GetParam\\(\\) = ([A-Za-z0-9_.-]+)$")
        set(value "${CMAKE_MATCH_1}")
        if(c MATCHES "^(.*)/[0-9]+$")
          set(name "${CMAKE_MATCH_1}/${value}")
        endif()
      endif()
      list(APPEND shown "${name}")
    endif()
  endforeach()
  qx_flush_suite()
  file(WRITE "${QX_LIST}" "${out}")
endif()
include("${QX_LIST}")
