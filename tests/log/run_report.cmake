# Runs tavrel-report and checks its exit code and what it printed:
#   cmake -DPROGRAM=... -DARGS="--summary;FILE" -DEXIT=N -DOUT_REGEX=... [-DERR_REGEX=...] -P run_report.cmake
# With -DOUTPUT_FILE=/dev/full its stdout goes to that file instead (OUT_REGEX is then not checked).
if(DEFINED OUTPUT_FILE)
  execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE code OUTPUT_FILE ${OUTPUT_FILE} ERROR_VARIABLE err)
  set(out "(in ${OUTPUT_FILE})")
else()
  execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
if(NOT code EQUAL EXIT)
  message(FATAL_ERROR "exit ${code}, expected ${EXIT}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED OUT_REGEX AND NOT out MATCHES "${OUT_REGEX}")
  message(FATAL_ERROR "stdout does not match ${OUT_REGEX}:\n${out}")
endif()
if(DEFINED ERR_REGEX AND NOT err MATCHES "${ERR_REGEX}")
  message(FATAL_ERROR "stderr does not match ${ERR_REGEX}:\n${err}")
endif()
