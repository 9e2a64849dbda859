# Runs a fuzz target once on every input kept in FOLDER (the inputs that once
# made it fail); a folder that is missing or holds no input passes.
#   cmake -DFUZZER=<target> -DFOLDER=<folder> -P ReplayCrashes.cmake
file(GLOB _inputs LIST_DIRECTORIES false "${FOLDER}/*")
list(FILTER _inputs EXCLUDE REGEX "/(\\.[^/]*|README[^/]*)$")
list(LENGTH _inputs _count)
if(_count EQUAL 0)
  message(STATUS "No kept inputs in ${FOLDER}")
  return()
endif()
message(STATUS "Replaying ${_count} kept inputs from ${FOLDER}")
# Given files rather than a folder, libFuzzer runs each once and does not fuzz.
execute_process(COMMAND ${FUZZER} -rss_limit_mb=2048 -timeout=60 ${_inputs} RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed on a kept input (exit ${_result})")
endif()
