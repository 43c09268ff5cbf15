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

# The test programs that run our tools by name get a wrapper that runs them under qemu: without
# binfmt_misc the kernel cannot start an arm64 program itself.
function(ortel_arm64_wrapper target out_var)
  set(wrapper ${CMAKE_BINARY_DIR}/arm64-run/${target})
  file(GENERATE OUTPUT ${wrapper}
    CONTENT "#!/bin/sh\nexec '${ORTEL_QEMU_AARCH64}' -L / '$<TARGET_FILE:${target}>' \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                     WORLD_EXECUTE)
  set(${out_var} ${wrapper} PARENT_SCOPE)
endfunction()
ortel_arm64_wrapper(make-test-signal ORTEL_MAKE_TEST_SIGNAL_RUN)

# The LV2 bundle through the arm64 lilv, and the CLAP module through our CLAP test host, as the
# x86-64 build tests them (less the build machine's own host programs).
include(GoogleTest)
add_subdirectory(${src}/lv2 lv2)
add_subdirectory(${src}/clap clap)
