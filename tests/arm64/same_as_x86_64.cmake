# Runs one of our tools twice with the same arguments, the arm64 build's under qemu and the x86-64
# build's natively, each writing into a folder of its own, and requires every file both wrote to
# be identical, byte for byte.
#   -DQEMU=... -DARM64=<arm64 program> -DX86_64=<x86-64 program> -DWORK=<folder>
#   -DARM64_BUNDLE=... -DX86_64_BUNDLE=<each build's VST3 bundle>
#   -DARGS=<arguments, with @OUT@ for the run's folder and @BUNDLE@ for its build's bundle>
#   -DFILES=<names of the files written>,
#   each list joined by '|'
string(REPLACE "|" ";" ARGS "${ARGS}")
string(REPLACE "|" ";" FILES "${FILES}")
foreach(side arm64 x86_64)
  set(out ${WORK}/${side})
  file(REMOVE_RECURSE ${out})
  file(MAKE_DIRECTORY ${out})
  if(side STREQUAL arm64)
    set(command ${QEMU} -L / ${ARM64})
    set(bundle ${ARM64_BUNDLE})
  else()
    set(command ${X86_64})
    set(bundle ${X86_64_BUNDLE})
  endif()
  string(REPLACE "@OUT@" "${out}" args "${ARGS}")
  string(REPLACE "@BUNDLE@" "${bundle}" args "${args}")
  execute_process(COMMAND ${command} ${args} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${side}: ${command} ${args} failed (${status}):\n${output}")
  endif()
endforeach()
foreach(name ${FILES})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/arm64/${name}
                          ${WORK}/x86_64/${name} RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${name}: the arm64 build's differs from the x86-64 build's")
  endif()
  message(STATUS "${name}: identical")
endforeach()
