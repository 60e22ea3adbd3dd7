# Runs the lookup probe (-DPROBE=<program>): a missing control fails the one test function that
# looked for it, naming the control, and the functions after it still run.
execute_process(COMMAND ${PROBE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
set(problems "")
foreach(expected
        "FAIL!  : ControlLookupProbe::lookupOfMissingNames\\(\\) the window has no QPushButton named cmdNowhere"
        "FAIL!  : ControlLookupProbe::lookupOfMissingNames\\(\\) the window has no QCheckBox named chkRow_2"
        "PASS   : ControlLookupProbe::laterFunctionsStillRun\\(\\)"
        "Totals: 3 passed, 1 failed")
    if(NOT out MATCHES "${expected}")
        string(APPEND problems "missing from the output: ${expected}\n")
    endif()
endforeach()
# Qt Test exits with the number of failed functions.
if(NOT rc STREQUAL "1")
    string(APPEND problems "exit status ${rc}, not 1\n")
endif()
if(problems)
    message(FATAL_ERROR "${problems}output:\n${out}")
endif()
