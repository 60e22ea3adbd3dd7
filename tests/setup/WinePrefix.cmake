# Creates (ACTION=start) or shuts down (ACTION=stop) the Wine prefix of the launcher tests.
#   cmake -DACTION=start -DPREFIX=<dir> -DWINE=<loader> [-DWINE64=ON] -DWINESERVER=<wineserver> -P WinePrefix.cmake
set(ENV{WINEPREFIX} "${PREFIX}")
set(ENV{WINEDEBUG} "-all")
# No Mono or Gecko installer dialogs during the first start.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
unset(ENV{DISPLAY})

if(ACTION STREQUAL "stop")
    execute_process(COMMAND ${WINESERVER} -k RESULT_VARIABLE rc)
    return()
endif()

if(WINE64)
    set(ENV{WINEARCH} "win64")
endif()
file(REMOVE_RECURSE "${PREFIX}")

function(run_wine)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed (${rc}):\n${out}")
    endif()
endfunction()

run_wine(${WINE} wineboot --init)
# Headless: the null display driver still runs windows and dialogs, so message boxes can be
# found and answered by the test runner, with no X server.
run_wine(${WINE} reg add "HKCU\\Software\\Wine\\Drivers" /v Graphics /d null /f)
# A fixed Windows version, whatever the default of the installed Wine.
run_wine(${WINE} reg add "HKCU\\Software\\Wine" /v Version /d win7 /f)
run_wine(${WINESERVER} -w)
