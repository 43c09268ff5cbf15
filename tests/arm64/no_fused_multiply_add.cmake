# Fails when a binary holds a fused multiply-add (fmadd, fmsub, fnmadd, fnmsub): AArch64
# compilers contract a*b+c into one by default, which rounds once instead of twice and so gives
# other bits than the arithmetic the filters are defined by.
#   -DOBJDUMP=<the target's objdump> -DFILES=<binaries, joined by '|'>
string(REPLACE "|" ";" FILES "${FILES}")
foreach(file ${FILES})
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${file} RESULT_VARIABLE status
                  OUTPUT_VARIABLE code ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${file}: ${error}")
  endif()
  string(REGEX MATCHALL "\tf(n)?m(add|sub)\t[^\n]*" fused "${code}")
  list(LENGTH fused count)
  if(count GREATER 0)
    list(GET fused 0 first)
    message(FATAL_ERROR "${file}: ${count} fused multiply-adds, the first: ${first}")
  endif()
  message(STATUS "${file}: none")
endforeach()
