# The cross-built arm64 tests, run under qemu's user-mode emulation through
# CMAKE_CROSSCOMPILING_EMULATOR (cmake/aarch64-linux-gnu.cmake). One qemu process per test
# program: each start costs more than a test case. The suites that need an X server or a host
# program of the build machine stay with the x86-64 builds; what is compared with the x86-64 build
# reads the debug preset's outputs.
find_package(GTest REQUIRED)

function(ortel_arm64_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900 LABELS arm64)
endfunction()

set(src ${PROJECT_SOURCE_DIR}/tests)

include(${src}/dsp/Programs.cmake)
ortel_arm64_test(Arm64.DspSuite ortel_dsp_tests)

include(${src}/framework/Programs.cmake)
ortel_arm64_test(Arm64.FrameworkSuite framework_tests)

include(${src}/plugin/Programs.cmake)
ortel_arm64_test(Arm64.PluginSuite plugin_tests)
ortel_arm64_test(Arm64.PluginConcurrencySuite plugin_concurrency_tests)
ortel_arm64_test(Arm64.PluginAllocationSuite plugin_allocation_tests)

# The offscreen editor, its pixels compared with pictures the x86-64 build drew.
include(${src}/editor/Programs.cmake)
ortel_arm64_test(Arm64.EditorSurfaceSuite editor_surface_tests)
ortel_arm64_test(Arm64.EditorPluginSuite editor_plugin_tests)

# The VST3 module loaded by our own host side.
include(${src}/host/Programs.cmake)
target_compile_definitions(ortel-vst3-abi-test PRIVATE ORTEL_BUNDLE_DIR="${ORTEL_BUNDLE_DIR}")
find_package(Threads REQUIRED)
target_link_libraries(ortel-vst3-abi-test PRIVATE Threads::Threads)
ortel_arm64_test(Arm64.ModuleAbiSuite ortel-vst3-abi-test)
