# The framework's test program, for the Linux build (CMakeLists.txt here) and the Windows one
# (../windows/Windows.cmake), each registering it with its own runner.
set(dir ${CMAKE_CURRENT_LIST_DIR})
add_executable(framework_tests
  ${dir}/ByteChunkTest.cpp
  ${dir}/IParamTest.cpp
  ${dir}/IPlugBaseTest.cpp
  ${dir}/IPlugAdapterCoreTest.cpp
  ${dir}/IPlugVST3Test.cpp)
target_link_libraries(framework_tests PRIVATE ortel_framework ortel_vst3_parameters GTest::gtest_main)
