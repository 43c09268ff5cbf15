# Fails unless everything that shows a version shows VERSION, the project's.
# Run as: cmake -DVERSION=x.y.z -DMODULE_INFO=… -DTTL=… -DTOOLS=a;b -DSOURCE_DIR=… -P check_version.cmake
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" parts "${VERSION}")
if(NOT parts)
  message(FATAL_ERROR "not a version: '${VERSION}'")
endif()
set(major ${CMAKE_MATCH_1})
set(minor ${CMAKE_MATCH_2})
set(patch ${CMAKE_MATCH_3})
set(failures "")
macro(expect what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    string(APPEND failures "${what}: '${actual}', expected '${expected}'\n")
  endif()
endmacro()

# moduleinfo.json: the module's and the class's version.
file(READ ${MODULE_INFO} json)
string(JSON module_version GET "${json}" Version)
string(JSON class_version GET "${json}" Classes 0 Version)
expect("moduleinfo.json Version" "${module_version}" "${VERSION}")
expect("moduleinfo.json class Version" "${class_version}" "${VERSION}")

# LV2 orders plug-in versions by (minor, micro) only and takes an odd minor or micro version for
# a development release: minor = 2 × (100 × major + minor), micro = 2 × patch.
file(READ ${TTL} ttl)
string(REGEX MATCH "lv2:minorVersion ([0-9]+)" m "${ttl}")
set(lv2_minor "${CMAKE_MATCH_1}")
string(REGEX MATCH "lv2:microVersion ([0-9]+)" m "${ttl}")
set(lv2_micro "${CMAKE_MATCH_1}")
math(EXPR expected_minor "2 * (100 * ${major} + ${minor})")
expect("LV2 lv2:minorVersion" "${lv2_minor}" "${expected_minor}")
math(EXPR expected_micro "2 * ${patch}")
expect("LV2 lv2:microVersion" "${lv2_micro}" "${expected_micro}")

foreach(tool ${TOOLS})
  execute_process(COMMAND ${tool} --version OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE "^.* " "" tool_version "${out}")
  get_filename_component(name ${tool} NAME)
  expect("${name} --version" "${tool_version}" "${VERSION}")
endforeach()

# The release notes' newest entries: the Debian package's changelog and CHANGELOG.md.
file(STRINGS ${SOURCE_DIR}/debian/changelog first LIMIT_COUNT 1)
string(REGEX MATCH "\\(([^)-]+)-[0-9]+\\)" m "${first}")
expect("debian/changelog" "${CMAKE_MATCH_1}" "${VERSION}")
file(STRINGS ${SOURCE_DIR}/CHANGELOG.md headings REGEX "^## ")
list(GET headings 0 newest)
string(REGEX MATCH "^## \\[?([0-9.]+)" m "${newest}")
expect("CHANGELOG.md" "${CMAKE_MATCH_1}" "${VERSION}")

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "every place shows ${VERSION}")
