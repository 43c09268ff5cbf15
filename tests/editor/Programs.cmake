# The offscreen editor test programs, for the Linux build (CMakeLists.txt here) and the Windows
# one (../windows/Windows.cmake), each registering them with its own runner.
set(dir ${CMAKE_CURRENT_LIST_DIR})

# The editor surface with a small fixture plug-in.
ortel_embed_resources(editor_test_resources
  ${ORTEL_EDITOR_BITMAPS}
  190 PNG ${dir}/data/Truncated.png
  191 PNG ${dir}/data/NotPng.png)
add_executable(editor_surface_tests
  ${dir}/DrawingTest.cpp
  ${dir}/EditorInputTest.cpp
  ${dir}/InputTest.cpp
  ${dir}/ResourcesTest.cpp
  ${dir}/ThreadsTest.cpp
  ${dir}/ValueEntryTest.cpp
  # The plug-in's own knob, without the rest of the plug-in.
  ${PROJECT_SOURCE_DIR}/plugin/IKnobMultiControlText.cpp)
target_link_libraries(editor_surface_tests PRIVATE
  ortel_graphics "$<LINK_LIBRARY:WHOLE_ARCHIVE,editor_test_resources>" GTest::gtest_main)

# The compressor's own editor.
# Today's editor drawn before the gain-reduction meter, which must change nothing outside its area.
ortel_embed_resources(editor_meter_test_resources 192 PNG ${dir}/data/EditorWithoutMeter.png)
add_executable(editor_plugin_tests ${dir}/PluginEditorTest.cpp ${dir}/MeterTest.cpp
               ${dir}/ScaleTest.cpp)
target_link_libraries(editor_plugin_tests PRIVATE
  ortel_plugin "$<LINK_LIBRARY:WHOLE_ARCHIVE,editor_meter_test_resources>" GTest::gtest_main)
