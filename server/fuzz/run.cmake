# One short fuzz run for CTest: runs the saved cases of past findings and the seeds
# first, then fuzzes from them; writes what it finds into WORK (never into the source
# tree) and fails on any crash, leak or hang (-timeout), naming the input it kept:
#   cmake -DFUZZER=… -DSEEDS=… -DCASES=… -DWORK=… -DSECONDS=5 -P run.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
set(corpora ${WORK}/corpus)
foreach(dir ${CASES} ${SEEDS})
  if(EXISTS ${dir})
    list(APPEND corpora ${dir})
  endif()
endforeach()
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
          -artifact_prefix=${WORK}/ ${corpora}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(GLOB found ${WORK}/crash-* ${WORK}/leak-* ${WORK}/timeout-* ${WORK}/oom-*)
  message(FATAL_ERROR "Fund des Fuzzers (${result}): ${found}")
endif()
