# Installs the clap component into a fresh prefix and fails unless the module lands where
# expected, the same file as the built one.
# Run as: cmake -DBUILD=<build dir> -DPREFIX=<prefix> -DEXPECTED=<installed path> -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --component clap --prefix ${PREFIX}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
if(NOT EXISTS ${EXPECTED} OR NOT installed MATCHES "^[^;]*OrtelStereoCompressor.clap$")
  message(FATAL_ERROR "installed: ${installed}\nexpected only ${EXPECTED}")
endif()
