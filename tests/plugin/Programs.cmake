# The plug-in's test programs, for the Linux build (CMakeLists.txt here) and the Windows one
# (../windows/Windows.cmake), each registering them with its own runner.
set(dir ${CMAKE_CURRENT_LIST_DIR})
add_executable(plugin_tests
  ${dir}/BehaviourTest.cpp
  ${dir}/GainReductionTest.cpp
  ${dir}/FactoryPresetsTest.cpp
  ${dir}/GraphDotTest.cpp
  ${dir}/HostViewTest.cpp
  ${dir}/ParameterTableTest.cpp
  ${dir}/RoutingTest.cpp)
target_link_libraries(plugin_tests PRIVATE ortel_plugin ortel_vst3_parameters GTest::gtest_main)
# g++ 12 warns inside libstdc++'s std::regex at -O2 with the sanitizers (a known false
# positive of -Wmaybe-uninitialized on std::function's members).
set_source_files_properties(${dir}/GraphDotTest.cpp PROPERTIES COMPILE_OPTIONS -Wno-maybe-uninitialized)

add_executable(plugin_concurrency_tests ${dir}/ConcurrencyTest.cpp)
target_link_libraries(plugin_concurrency_tests PRIVATE ortel_plugin GTest::gtest_main)

# Replaces the global allocation functions, hence a program of its own.
add_executable(plugin_allocation_tests ${dir}/AllocationTest.cpp)
target_link_libraries(plugin_allocation_tests PRIVATE ortel_plugin GTest::gtest_main)
