# A suite that skips for want of an X server is reported as skipped in an ordinary run, and fails
# where the run says everything is at hand (VEKORA_TESTS_COMPLETE=1).
#
#   cmake -DSUITE=<suite executable> -P skipcheck.cmake

foreach(complete IN ITEMS 0 1)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PATH=/nonexistent VEKORA_TESTS_COMPLETE=${complete}
                          QT_QPA_PLATFORM=offscreen ${SUITE}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(complete EQUAL 0)
    if(NOT result EQUAL 0 OR NOT out MATCHES "SKIP   : [A-Za-z_0-9]+::initTestCase\\(\\) no X server")
      message(FATAL_ERROR "without an X server the suite did not skip (exit ${result}):\n${out}")
    endif()
  elseif(result EQUAL 0 OR NOT out MATCHES "FAIL!  : [A-Za-z_0-9]+::initTestCase\\(\\) no X server")
    message(FATAL_ERROR "a run that requires every suite let a skipping suite pass (exit ${result}):\n${out}")
  endif()
endforeach()
message(STATUS "skipped in an ordinary run, failed where every suite must run")
