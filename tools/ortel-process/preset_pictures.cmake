# cmake -DPROCESS=<ortel-process> -DSIGNAL=<make-test-signal> -DTABLE=<plugin/FactoryPresets.h>
#       -DOUT=<docs/presets> -DWORK=<folder> -P preset_pictures.cmake
# Draws ortel-process's report of the standard test signal for every factory preset, as
# OUT/<id>.png; the folder's old pictures go first, so a removed preset leaves none behind.
# tests/tools/PresetPicturesTest.cpp draws them the same way to check the committed ones.
file(STRINGS ${TABLE} rows REGEX "^ *\\{\"[a-z0-9_]+\", \"[^\"]+\",$")
if(NOT rows)
  message(FATAL_ERROR "${TABLE} no longer reads as this script expects")
endif()
file(MAKE_DIRECTORY ${WORK} ${OUT})
execute_process(COMMAND ${SIGNAL} test-signal.wav WORKING_DIRECTORY ${WORK} OUTPUT_QUIET
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make-test-signal failed: ${rc}")
endif()
file(GLOB old ${OUT}/*.png)
if(old)
  file(REMOVE ${old})
endif()
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^ *\\{\"([a-z0-9_]+)\", \"([^\"]+)\",$" "\\1;\\2" fields "${row}")
  list(GET fields 0 id)
  list(GET fields 1 name)
  execute_process(COMMAND ${PROCESS} -q --preset ${name} --report ${OUT}/${id}.png
                          test-signal.wav out.wav
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ortel-process --preset \"${name}\" failed: ${rc}")
  endif()
endforeach()
