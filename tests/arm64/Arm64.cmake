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

# Its output against the x86-64 module's, from the reference the debug preset's tests write.
set(ORTEL_X86_64_REFERENCE_DIR "" CACHE PATH "The x86-64 debug build whose tests wrote module-reference/")
add_executable(ortel-module-output-test ${src}/windows/module_output_test.cpp)
target_link_libraries(ortel-module-output-test PRIVATE ortel_vst3_client GTest::gtest_main)
target_compile_definitions(ortel-module-output-test PRIVATE
  ORTEL_MODULE_FILE="${ORTEL_BUNDLE_DIR}" ORTEL_BUNDLE_DIR="${ORTEL_BUNDLE_DIR}"
  ORTEL_REFERENCE_FILE="${ORTEL_X86_64_REFERENCE_DIR}/module-reference/reference.bin"
  ORTEL_OUTPUT_BIT_IDENTICAL)
add_dependencies(ortel-module-output-test OrtelStereoCompressor)
ortel_arm64_test(Arm64.ModuleOutputMatchesX86_64 ortel-module-output-test)

# The tools on the standard test signal, their files against the x86-64 build's.
set(x86_64_tools ${ORTEL_X86_64_REFERENCE_DIR}/tools)
function(ortel_arm64_same_files name target x86_64_program files)
  # Lists cross add_test joined by '|'.
  string(JOIN "|" args ${ARGN})
  string(REPLACE ";" "|" files "${files}")
  ortel_arm64_test(${name} ${CMAKE_COMMAND} -DQEMU=${ORTEL_QEMU_AARCH64}
    -DARM64=$<TARGET_FILE:${target}> -DX86_64=${x86_64_program}
    -DARM64_BUNDLE=${ORTEL_BUNDLE_DIR} -DX86_64_BUNDLE=${ORTEL_X86_64_REFERENCE_DIR}/${ORTEL_BUNDLE_NAME}.vst3
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/same-as-x86_64/${name} "-DARGS=${args}" "-DFILES=${files}"
    -P ${CMAKE_CURRENT_LIST_DIR}/same_as_x86_64.cmake)
endfunction()
set(reference_signal ${ORTEL_X86_64_REFERENCE_DIR}/module-reference/signal.wav)
ortel_arm64_same_files(Arm64.MakeTestSignalWritesTheSameFile make-test-signal
  ${x86_64_tools}/make-test-signal/make-test-signal signal.wav @OUT@/signal.wav)
ortel_arm64_same_files(Arm64.OrtelProcessWritesTheSameFilesAt64Bit ortel-process
  ${x86_64_tools}/ortel-process/ortel-process "out.wav;report.png;state.bin"
  --quiet --module @BUNDLE@ --set "Threshold ch1=-30" --set "Ratio ch1=6"
  --set "Middle/Side processing=on" --report @OUT@/report.png --state-out @OUT@/state.bin
  ${reference_signal} @OUT@/out.wav)
# WAV, not FLAC: libFLAC's encoder picks its predictors with code of its own per architecture, so
# the same samples may be stored in other bytes.
ortel_arm64_same_files(Arm64.OrtelProcessWritesTheSameFileAt32Bit ortel-process
  ${x86_64_tools}/ortel-process/ortel-process out.wav
  --quiet --module @BUNDLE@ --precision 32 --set "Threshold ch2=-40" --set "Link channels=on"
  ${reference_signal} @OUT@/out.wav)
ortel_arm64_same_files(Arm64.RenderEditorDrawsTheSamePixels ortel-render-editor
  ${x86_64_tools}/render-editor/ortel-render-editor editor.png --meter 6,12 --scale 2 @OUT@/editor.png)

# The modules and tools as built: the entry points they export, and no fused multiply-add.
add_test(NAME Arm64.VST3ModuleExportsOnlyItsEntryPoints
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:OrtelStereoCompressor>
          "-DEXPORTS=ExitDll;GetPluginFactory;InitDll;ModuleEntry;ModuleExit"
          -P ${src}/host/check_exports.cmake)
set(binaries OrtelStereoCompressor OrtelStereoCompressor_clap OrtelStereoCompressor_lv2
             OrtelStereoCompressor_lv2ui ortel-process make-test-signal ortel-render-editor)
list(TRANSFORM binaries REPLACE "(.+)" "$<TARGET_FILE:\\1>")
string(JOIN "|" binaries ${binaries})
add_test(NAME Arm64.NoFusedMultiplyAdd
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} "-DFILES=${binaries}"
          -P ${CMAKE_CURRENT_LIST_DIR}/no_fused_multiply_add.cmake)
set_tests_properties(Arm64.VST3ModuleExportsOnlyItsEntryPoints Arm64.NoFusedMultiplyAdd
                     PROPERTIES LABELS arm64)
