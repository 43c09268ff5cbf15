# Our own small host, which loads the built module and drives it through our declarations: for
# the Linux build (CMakeLists.txt here) and the Windows one (../windows/Windows.cmake), each adding
# where the module is and registering it with its own runner.
set(dir ${CMAKE_CURRENT_LIST_DIR})
add_executable(ortel-vst3-abi-test ${dir}/vst3_abi_test.cpp ${dir}/Vst3Rig.cpp)
target_link_libraries(ortel-vst3-abi-test PRIVATE ortel_vst3_client GTest::gtest_main)
add_dependencies(ortel-vst3-abi-test OrtelStereoCompressor)
