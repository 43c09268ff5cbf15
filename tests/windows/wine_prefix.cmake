# cmake -DACTION=start|stop -DWINE=<wine> -DWINESERVER=<wineserver> -DPREFIX=<dir> -P wine_prefix.cmake
# start: a fresh prefix and a wineserver that stays up for the tests; stop: shuts it down and
# waits until every Wine process of the prefix is gone.
set(ENV{WINEPREFIX} ${PREFIX})
cmake_minimum_required(VERSION 3.25)
set(ENV{WINEDEBUG} -all)
set(ENV{WINEARCH} win64)
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
# No window may ask for anything while the prefix is made.
unset(ENV{DISPLAY})
# Wine's background processes keep whatever they inherit open: output goes to a file, never to a
# pipe this script would wait on.
get_filename_component(log ${PREFIX}.log ABSOLUTE)
if(ACTION STREQUAL "start")
  execute_process(COMMAND ${WINESERVER} -k OUTPUT_FILE ${log} ERROR_FILE ${log})
  execute_process(COMMAND ${WINESERVER} -w OUTPUT_FILE ${log} ERROR_FILE ${log})
  file(REMOVE_RECURSE ${PREFIX})
  file(MAKE_DIRECTORY ${PREFIX})
  execute_process(COMMAND ${WINESERVER} -p RESULT_VARIABLE rc OUTPUT_FILE ${log} ERROR_FILE ${log})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "wineserver -p failed (${rc})")
  endif()
  execute_process(COMMAND ${WINE} wineboot --init RESULT_VARIABLE rc OUTPUT_FILE ${log}
                  ERROR_FILE ${log})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "wineboot --init failed (${rc})")
  endif()
  # A crashing test prints its backtrace and ends; no crash dialog waits for a click.
  execute_process(COMMAND ${WINE} reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog
                          /t REG_DWORD /d 0 /f
                  RESULT_VARIABLE rc OUTPUT_FILE ${log} ERROR_FILE ${log})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "setting up the prefix's registry failed (${rc})")
  endif()
elseif(ACTION STREQUAL "stop")
  execute_process(COMMAND ${WINESERVER} -k OUTPUT_FILE ${log} ERROR_FILE ${log})
  execute_process(COMMAND ${WINESERVER} -w OUTPUT_FILE ${log} ERROR_FILE ${log})
else()
  message(FATAL_ERROR "ACTION must be start or stop")
endif()
