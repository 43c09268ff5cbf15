# The Windows module: one DLL named as the product's module file, beside it the bundle layout
# current hosts scan (<name>.vst3/Contents/x86_64-win/<name>.vst3, the inner file named like the
# bundle), and the class description hosts read without loading the module.
set(ORTEL_BUNDLE_DIR ${CMAKE_BINARY_DIR}/${ORTEL_BUNDLE_NAME}.vst3 CACHE INTERNAL "Built VST3 bundle")
set(ORTEL_MODULE_FILE_NAME "${ORTEL_BUNDLE_NAME} x64.vst3")
set(ORTEL_MODULE_FILE ${CMAKE_BINARY_DIR}/${ORTEL_MODULE_FILE_NAME} CACHE INTERNAL "Built Windows module")
set(bundle_file ${ORTEL_BUNDLE_DIR}/Contents/x86_64-win/${ORTEL_BUNDLE_NAME}.vst3)
set(ORTEL_BUNDLE_MODULE_FILE ${bundle_file} CACHE INTERNAL "The module file inside the bundle")

# The module definition file lists exactly the three entry points Windows hosts call; the
# resource script gives the DLL its version information.
add_library(OrtelStereoCompressor SHARED Vst3Entry.cpp exports.def Vst3Module.rc)
target_link_libraries(OrtelStereoCompressor PRIVATE ortel_vst3)
set_target_properties(OrtelStereoCompressor PROPERTIES
  PREFIX ""
  OUTPUT_NAME "${ORTEL_BUNDLE_NAME} x64"
  SUFFIX ".vst3"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# The same bytes for the same sources: no link time in the header.
target_link_options(OrtelStereoCompressor PRIVATE -Wl,--no-insert-timestamp)
add_custom_command(TARGET OrtelStereoCompressor POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ORTEL_BUNDLE_DIR}/Contents/x86_64-win
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:OrtelStereoCompressor> ${bundle_file}
  VERBATIM)

# The class description, written by the same generator as on Linux, compiled for the build
# machine: it only formats the identity headers, and running it needs no Wine.
find_program(ORTEL_BUILD_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(ORTEL_MODULE_INFO ${ORTEL_BUNDLE_DIR}/Contents/Resources/moduleinfo.json)
set(generator ${CMAKE_CURRENT_BINARY_DIR}/ortel-make-moduleinfo-build)
add_custom_command(
  OUTPUT ${ORTEL_MODULE_INFO}
  COMMAND ${ORTEL_BUILD_CXX} -std=c++20 -I${PROJECT_SOURCE_DIR} -I${CMAKE_BINARY_DIR}/generated -MD -MF ${generator}.d
          ${CMAKE_CURRENT_SOURCE_DIR}/MakeModuleInfo.cpp -o ${generator}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ORTEL_BUNDLE_DIR}/Contents/Resources
  COMMAND ${generator} ${ORTEL_MODULE_INFO}
  DEPENDS MakeModuleInfo.cpp
  DEPFILE ${generator}.d
  COMMENT "Writing moduleinfo.json")
add_custom_target(ortel_moduleinfo ALL DEPENDS ${ORTEL_MODULE_INFO})
add_dependencies(OrtelStereoCompressor ortel_moduleinfo)

# The factory presets as VST3 preset files, by the same generator as on Linux, built for the build
# machine; the class id in them as Windows hosts print it.
set(ORTEL_VST3_PRESETS_DIR ${CMAKE_BINARY_DIR}/vst3-presets CACHE INTERNAL "Built VST3 preset files")
set(generator ${CMAKE_CURRENT_BINARY_DIR}/ortel-make-vstpresets-build)
add_custom_command(
  OUTPUT ${ORTEL_VST3_PRESETS_DIR}.stamp
  COMMAND ${ORTEL_BUILD_CXX} -std=c++20 -I${PROJECT_SOURCE_DIR} -I${CMAKE_BINARY_DIR}/generated -MD -MF ${generator}.d
          ${CMAKE_CURRENT_SOURCE_DIR}/MakeVstPresets.cpp -o ${generator}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ORTEL_VST3_PRESETS_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ORTEL_VST3_PRESETS_DIR}
  COMMAND ${generator} ${ORTEL_VST3_PRESETS_DIR} --windows
  COMMAND ${CMAKE_COMMAND} -E touch ${ORTEL_VST3_PRESETS_DIR}.stamp
  DEPENDS MakeVstPresets.cpp
  DEPFILE ${generator}.d
  COMMENT "Writing the VST3 preset files")
add_custom_target(ortel_vst3_presets ALL DEPENDS ${ORTEL_VST3_PRESETS_DIR}.stamp)
# The zip's folder of them; the installer puts them in %PROGRAMDATA%\VST3 Presets\.
set(ORTEL_VST3_PRESETS_INSTALL_DIR "VST3 Presets/Veltrane/OrtelStereoCompressor" CACHE STRING
    "Where 'cmake --install' puts the VST3 preset files, below the prefix")
install(DIRECTORY ${ORTEL_VST3_PRESETS_DIR}/ DESTINATION ${ORTEL_VST3_PRESETS_INSTALL_DIR})

set(ORTEL_VST3_INSTALL_DIR . CACHE STRING "Where 'cmake --install' puts the module file and the bundle, below the prefix")
install(FILES ${ORTEL_MODULE_FILE} DESTINATION ${ORTEL_VST3_INSTALL_DIR})
install(DIRECTORY ${ORTEL_BUNDLE_DIR} DESTINATION ${ORTEL_VST3_INSTALL_DIR})
