# The temporary folder of the test run (cmake -DDIR=... -DMODE=prepare|check
# -P test_temp.cmake): emptied before the first test, and checked to be empty
# after the last one, so a test that leaves files behind fails the run.
if(MODE STREQUAL "prepare")
  file(REMOVE_RECURSE "${DIR}")
  file(MAKE_DIRECTORY "${DIR}")
elseif(MODE STREQUAL "check")
  file(GLOB left RELATIVE "${DIR}" "${DIR}/*")
  if(left)
    list(JOIN left "\n  " names)
    message(FATAL_ERROR "The tests left these in their temporary folder ${DIR}:\n  ${names}")
  endif()
  message(STATUS "The tests left nothing in ${DIR}")
else()
  message(FATAL_ERROR "test_temp.cmake: MODE must be prepare or check")
endif()
