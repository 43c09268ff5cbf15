# Runs Qtractor's plug-in scanner on the module and fails unless it lists the plug-in with its
# name, two audio inputs and outputs, no MIDI, and every parameter as an input.
# Run as: cmake -DSCANNER=<qtractor_plugin_scan> -DMODULE=<.clap> -DPARAMS=<n> -P qtractor_scan.cmake
cmake_minimum_required(VERSION 3.25)
string(RANDOM LENGTH 8 tag)
set(input ${CMAKE_CURRENT_BINARY_DIR}/qtractor-scan-${tag}.txt)
file(WRITE ${input} "CLAP:${MODULE}\n")
execute_process(COMMAND ${SCANNER} INPUT_FILE ${input} OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE rc TIMEOUT 120)
file(REMOVE ${input})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the scanner failed (${rc}): ${err}")
endif()
# CLAP|name|audio in:out|midi in:out|params in:out|hints|file|index|unique id
string(REGEX MATCHALL "CLAP\\|[^\n]*" lines "${out}")
list(LENGTH lines count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one plug-in, the scanner wrote:\n${out}${err}")
endif()
set(expected "^CLAP\\|OrtelStereoCompressor\\|2:2\\|0:0\\|${PARAMS}:0\\|[^|]*GUI[^|]*\\|")
if(NOT lines MATCHES "${expected}")
  message(FATAL_ERROR "the scanner wrote:\n${lines}\nexpected a line matching ${expected}")
endif()
message(STATUS "${lines}")
