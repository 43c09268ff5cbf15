# The cross-built CLAP tests, run under Wine: the same host suite on the Windows module, the
# allocation count, the editor's edits on their way out, the editor embedded in a Win32 window,
# and the module file itself. Included from tests/windows/Windows.cmake, whose helpers and Wine
# fixture it uses.
set(clap_src ${PROJECT_SOURCE_DIR}/tests/clap)
set(clap_windows_definitions
  ORTEL_CLAP_MODULE="${ORTEL_CLAP_MODULE}"
  ORTEL_BUNDLE_DIR="${ORTEL_MODULE_FILE}"
  ORTEL_PROJECT_VERSION="${PROJECT_VERSION}")

foreach(test host allocation inprocess editor)
  if(test STREQUAL host)
    set(sources ${clap_src}/ClapHostTest.cpp ${clap_src}/ClapPresetTest.cpp)
  elseif(test STREQUAL allocation)
    set(sources ${clap_src}/ClapAllocationTest.cpp)
  elseif(test STREQUAL inprocess)
    set(sources ${clap_src}/ClapPendingEditsTest.cpp ${clap_src}/ClapConcurrencyTest.cpp)
  else()
    set(sources ${clap_src}/ClapEditorWin32Test.cpp)
  endif()
  add_executable(ortel-clap-${test}-test ${sources} ${clap_src}/ClapRig.cpp
                 ${PROJECT_SOURCE_DIR}/tests/host/Vst3Rig.cpp)
  target_include_directories(ortel-clap-${test}-test PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(ortel-clap-${test}-test PRIVATE ortel_vst3_client GTest::gtest_main)
  target_compile_definitions(ortel-clap-${test}-test PRIVATE ${clap_windows_definitions})
  add_dependencies(ortel-clap-${test}-test OrtelStereoCompressor_clap OrtelStereoCompressor)
endforeach()
target_link_libraries(ortel-clap-editor-test PRIVATE user32)
target_link_libraries(ortel-clap-inprocess-test PRIVATE ortel_clap ortel_plugin)

ortel_wine_test(Windows.ClapHostSuite ortel-clap-host-test)
ortel_wine_test(Windows.ClapAllocationSuite ortel-clap-allocation-test)
ortel_wine_test(Windows.ClapInProcessSuite ortel-clap-inprocess-test)
ortel_wine_test(Windows.ClapEditorInHostWindow ${ORTEL_XVFB_RUN} -a -s "-screen 0 1024x768x24"
  ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:ortel-clap-editor-test>)

add_test(NAME Windows.ClapModuleImportsAndExports
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DMODULE=${ORTEL_CLAP_MODULE}
          -DEXPORTS=clap_entry -P ${PROJECT_SOURCE_DIR}/tests/windows/check_pe.cmake)
