# Runs tavrel-report on a large log under several limits of address space
# (ulimit -v), each a few times: every run either succeeds or fails with a
# MemoryError and exit 1, never an abort or another code.
#   cmake -DPROGRAM=... -DGENERATOR=log_gen -DLOG=FILE -DROWS=N -DLIMITS_KB="a;b" -DMODES="--summary;--json"
#         -DRUNS=N [-DFAILING_LIMIT_KB=K -DFAILING_MODES="m;n"] -P report_memory_limit.cmake
# FAILING_LIMIT_KB, one of LIMITS_KB, must fail with the MemoryError in every
# run of the FAILING_MODES (those that keep the log's rows: --summary keeps
# none, and on a machine of few cores it needs no more than the smallest
# limit): the test then knows it exercised the failure and not only success.
cmake_minimum_required(VERSION 3.25)  # for if(IN_LIST)
if(NOT EXISTS ${LOG})
  execute_process(COMMAND ${GENERATOR} ${ROWS} ${LOG}.part RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "${GENERATOR} ${ROWS} ${LOG}.part: exit ${made}")
  endif()
  file(RENAME ${LOG}.part ${LOG})
endif()
foreach(limit IN LISTS LIMITS_KB)
  foreach(mode IN LISTS MODES)
    set(mode_name "${mode}")
    if(mode STREQUAL "whole")
      set(mode "")
    endif()
    foreach(run RANGE 1 ${RUNS})
      execute_process(COMMAND sh -c "ulimit -v ${limit} && exec \"$0\" $1 \"$2\"" ${PROGRAM} "${mode}" ${LOG}
                      RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
      set(what "ulimit -v ${limit}, '${mode}', run ${run}: exit ${code}")
      if(code EQUAL 0)
        if(NOT out MATCHES "А·ч|total_in" OR NOT err STREQUAL "")
          message(FATAL_ERROR "${what} without the report:\nstdout:\n${out}\nstderr:\n${err}")
        endif()
        if(DEFINED FAILING_LIMIT_KB AND limit EQUAL FAILING_LIMIT_KB AND "${mode_name}" IN_LIST FAILING_MODES)
          message(FATAL_ERROR "${what}: expected the MemoryError there")
        endif()
      elseif(code EQUAL 1)
        if(NOT err MATCHES "^Не удалось загрузить файл:\nMemoryError: '[^\n]+'(, строка [0-9]+)?: не хватает памяти" OR NOT out STREQUAL "")
          message(FATAL_ERROR "${what}, not the MemoryError:\nstdout:\n${out}\nstderr:\n${err}")
        endif()
      else()
        message(FATAL_ERROR "${what}:\nstdout:\n${out}\nstderr:\n${err}")
      endif()
      message(STATUS "${what}")
    endforeach()
  endforeach()
endforeach()
