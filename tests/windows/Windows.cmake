# The cross-built tests, run under Wine through CMAKE_CROSSCOMPILING_EMULATOR (cmake/Windows.cmake).
# One Wine process per test program: each Wine start costs far more than a test case.

# GoogleTest from Debian's sources, built for the target.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(ORTEL_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian: googletest)")
add_subdirectory(${ORTEL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)

# A fresh prefix for every run, one wineserver for all the tests, shut down at the end.
set(wine_script ${CMAKE_CURRENT_LIST_DIR}/wine_prefix.cmake)
set(wine_args -DWINE=${ORTEL_WINE} -DWINESERVER=${ORTEL_WINESERVER} -DPREFIX=${ORTEL_WINEPREFIX})
add_test(NAME Wine.Start COMMAND ${CMAKE_COMMAND} ${wine_args} -DACTION=start -P ${wine_script})
add_test(NAME Wine.Stop COMMAND ${CMAKE_COMMAND} ${wine_args} -DACTION=stop -P ${wine_script})
set_tests_properties(Wine.Start PROPERTIES FIXTURES_SETUP wine TIMEOUT 180)
set_tests_properties(Wine.Stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)

function(ortel_wine_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
endfunction()

set(src ${PROJECT_SOURCE_DIR}/tests)

# The Linux build's programs (each suite's Programs.cmake), one Wine process each.
include(${src}/dsp/Programs.cmake)
ortel_wine_test(Windows.DspSuite ortel_dsp_tests)

include(${src}/framework/Programs.cmake)
ortel_wine_test(Windows.FrameworkSuite framework_tests)

include(${src}/plugin/Programs.cmake)
# mingw's pow is not always correctly rounded: a few settings differ from glibc in the last place.
target_compile_definitions(plugin_tests PRIVATE ORTEL_POW_RELATIVE_TOLERANCE=5e-16)
ortel_wine_test(Windows.PluginSuite plugin_tests)
ortel_wine_test(Windows.PluginConcurrencySuite plugin_concurrency_tests)
ortel_wine_test(Windows.PluginAllocationSuite plugin_allocation_tests)

include(${src}/editor/Programs.cmake)
ortel_wine_test(Windows.EditorSurfaceSuite editor_surface_tests)
# Less the comparison with a stored picture of the Linux editor: its value texts are FreeType's
# glyphs, and GDI draws its own (the editor window test compares with this build's offscreen
# render instead).
ortel_wine_test(Windows.EditorPluginSuite editor_plugin_tests
  --gtest_filter=-GainReductionMeter.DrawsInsideItsAreaOnlyAndLeavesTodaysEditorAsItWas)

# The module as a Windows host loads it (LoadLibraryW, InitDll, GetPluginFactory): the host-side
# suite the Linux build runs, less its Linux-only cases, plus the Windows-only ones.
include(${src}/host/Programs.cmake)
target_sources(ortel-vst3-abi-test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/abi_platform_test.cpp)
target_compile_definitions(ortel-vst3-abi-test PRIVATE ORTEL_BUNDLE_DIR="${ORTEL_MODULE_FILE}")
# ModuleEntry/ModuleExit exist only in the Linux module; the import/export test below covers
# what the Windows one exports.
ortel_wine_test(Windows.ModuleAbiSuite ortel-vst3-abi-test
  --gtest_filter=-Module.ExportsTheLinuxAndWindowsEntryPoints)

# Its editor in a host window on an X server of its own.
find_program(ORTEL_XVFB_RUN xvfb-run REQUIRED)
add_executable(ortel-editor-window-test ${CMAKE_CURRENT_LIST_DIR}/editor_window_test.cpp
               ${src}/host/Vst3Rig.cpp)
target_link_libraries(ortel-editor-window-test PRIVATE ortel_plugin ortel_editor_window
                      ortel_vst3_client user32 gdi32 GTest::gtest_main)
target_compile_definitions(ortel-editor-window-test PRIVATE ORTEL_BUNDLE_DIR="${ORTEL_MODULE_FILE}")
add_dependencies(ortel-editor-window-test OrtelStereoCompressor)
# 24-bit colour, so that the pixels read back are the ones drawn.
ortel_wine_test(Windows.EditorInHostWindow ${ORTEL_XVFB_RUN} -a -s "-screen 0 1024x768x24"
  ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:ortel-editor-window-test>)

# Its output against the Linux module's, from the reference the debug preset's tests write.
set(ORTEL_LINUX_REFERENCE_DIR "" CACHE PATH "Where the Linux debug build's tests wrote module-reference/")
add_executable(ortel-module-output-test ${CMAKE_CURRENT_LIST_DIR}/module_output_test.cpp)
target_link_libraries(ortel-module-output-test PRIVATE ortel_vst3_client GTest::gtest_main)
target_compile_definitions(ortel-module-output-test PRIVATE
  ORTEL_MODULE_FILE="${ORTEL_MODULE_FILE}" ORTEL_BUNDLE_DIR="${ORTEL_BUNDLE_DIR}"
  ORTEL_REFERENCE_FILE="${ORTEL_LINUX_REFERENCE_DIR}/reference.bin")
add_dependencies(ortel-module-output-test OrtelStereoCompressor)
ortel_wine_test(Windows.ModuleOutputMatchesLinux ortel-module-output-test)

# The module file itself: what it imports and exports.
add_test(NAME Windows.ModuleImportsAndExports
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DMODULE=${ORTEL_MODULE_FILE}
          "-DEXPORTS=ExitDll;GetPluginFactory;InitDll" -DBUNDLE_FILE=${ORTEL_BUNDLE_MODULE_FILE}
          -P ${CMAKE_CURRENT_LIST_DIR}/check_pe.cmake)
include(${PROJECT_SOURCE_DIR}/tests/clap/Windows.cmake)

# Each module's version resource, read back as Explorer reads it: the same but for the format's
# description and file name.
add_executable(version_resource_check ${CMAKE_CURRENT_LIST_DIR}/version_resource_check.cpp)
target_link_libraries(version_resource_check PRIVATE version)
function(ortel_version_resource_test name module format)
  get_filename_component(file_name ${module} NAME)
  ortel_wine_test(${name} version_resource_check ${module}
    Fixed=${PROJECT_VERSION}.0 FileVersion=${PROJECT_VERSION} ProductVersion=${PROJECT_VERSION}
    ProductName=OrtelStereoCompressor CompanyName=Veltrane
    "FileDescription=OrtelStereoCompressor ${format} plug-in" "OriginalFilename=${file_name}"
    "LegalCopyright=Copyright (C) 2026 Veltrane")
endfunction()
ortel_version_resource_test(Windows.ModuleVersionResource ${ORTEL_MODULE_FILE} VST3)
ortel_version_resource_test(Windows.ClapModuleVersionResource ${ORTEL_CLAP_MODULE} CLAP)

# A host that keeps a module loaded while the install tests (tests/install) run the installer.
add_executable(ortel-hold-module ${CMAKE_CURRENT_LIST_DIR}/hold_module.cpp)
target_link_libraries(ortel-hold-module PRIVATE shell32)
