# Writes tkl482ctl's bash completion script: cmake -DPROGRAM=... -DOUTPUT=... -P Completion.cmake
execute_process(COMMAND ${PROGRAM} --bash-completion
    OUTPUT_FILE ${OUTPUT}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${PROGRAM} --bash-completion failed: ${result}")
endif()
