# cmake -DTOOL=<ortel-graph-dot> -DDOT=<dot> -DPICTURE=<docs/graph.svg> -DWORK=<folder> -P check_graph_picture.cmake
# The committed picture shows today's graph: the same node and edge titles and the same labels as
# a fresh drawing of ortel-graph-dot's description. Positions are not compared.
execute_process(COMMAND ${TOOL} ${WORK}/graph.dot RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ortel-graph-dot failed: ${rc}")
endif()
# A description dot cannot read fails here too.
execute_process(COMMAND ${DOT} -Tsvg -o ${WORK}/graph.svg ${WORK}/graph.dot RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dot cannot draw the description: ${rc}")
endif()

function(shown file out)
  file(STRINGS ${file} lines ENCODING UTF-8 REGEX "<(title|text)[ >]")
  set(items "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*<(title|text)[^>]*>(.*)</(title|text)>.*" "\\1 \\2" item "${line}")
    string(REPLACE "\\;" "," item "${item}")  # the ends of character references
    list(APPEND items "${item}")
  endforeach()
  list(SORT items)
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

shown(${WORK}/graph.svg fresh)
shown(${PICTURE} committed)
if(NOT fresh STREQUAL committed)
  set(missing ${fresh})
  list(REMOVE_ITEM missing ${committed})
  set(stale ${committed})
  list(REMOVE_ITEM stale ${fresh})
  message(FATAL_ERROR "${PICTURE} no longer shows the graph; redraw it with "
                      "`cmake --build --preset debug --target graph-svg`.\n"
                      "Not in the picture: ${missing}\nOnly in the picture: ${stale}")
endif()
