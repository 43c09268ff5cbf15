# The project's version, stated once in the top-level project(), as a header every part reads:
# the plug-in's configuration (hence the VST3 factory, moduleinfo.json and the LV2 description)
# and the Windows module's version resource.
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${CMAKE_BINARY_DIR}/generated/OrtelVersion.h @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)
