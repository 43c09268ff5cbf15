# The DSP library's test program, for the Linux build (CMakeLists.txt here) and the Windows one
# (../windows/Windows.cmake), each registering it with its own runner.
set(dir ${CMAKE_CURRENT_LIST_DIR})
add_executable(ortel_dsp_tests
  ${dir}/GraphCoreTest.cpp
  ${dir}/EndpointsTest.cpp
  ${dir}/ArithmeticFiltersTest.cpp
  ${dir}/EnvelopeFiltersTest.cpp
  ${dir}/GainFiltersTest.cpp
  ${dir}/CompressorChainTest.cpp
  ${dir}/DenormalGuardTest.cpp
  ${dir}/EmptyBlockTest.cpp)
target_link_libraries(ortel_dsp_tests PRIVATE ortel_dsp GTest::gtest_main)
