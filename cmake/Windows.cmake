# What the Windows cross build needs besides the toolchain file: its own third-party builds,
# static runtimes, and Wine as the emulator the tests run in.
enable_language(RC)

# The module and the test programs carry their C++ runtime, libgcc and winpthread inside: a
# Windows host looks for DLLs beside its own executable, never beside the plug-in.
add_link_options(-static -static-libgcc -static-libstdc++)
# Windows 7 and later, Unicode Win32 calls; M_PI and friends as glibc offers them.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE NOMINMAX
                        WIN32_LEAN_AND_MEAN _USE_MATH_DEFINES)

# Boost's smart pointers are header-only: Debian's headers serve, seen through a folder that holds
# nothing else, so the mingw compiler never meets the build machine's C headers.
find_path(ORTEL_HOST_BOOST_INCLUDE boost/shared_array.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH)
if(NOT ORTEL_HOST_BOOST_INCLUDE)
  message(FATAL_ERROR "Boost headers not found: install libboost-dev")
endif()
set(boost_view ${CMAKE_BINARY_DIR}/boost-headers)
file(MAKE_DIRECTORY ${boost_view})
file(CREATE_LINK ${ORTEL_HOST_BOOST_INCLUDE}/boost ${boost_view}/boost SYMBOLIC)
add_library(Boost::headers INTERFACE IMPORTED)
target_include_directories(Boost::headers SYSTEM INTERFACE ${boost_view})

# zlib from Debian's libz-mingw-w64-dev, the static archive.
find_library(ORTEL_MINGW_ZLIB NAMES libz.a REQUIRED)
find_path(ORTEL_MINGW_ZLIB_INCLUDE zlib.h REQUIRED)
add_library(ortel_zlib STATIC IMPORTED)
set_target_properties(ortel_zlib PROPERTIES IMPORTED_LOCATION ${ORTEL_MINGW_ZLIB})
target_include_directories(ortel_zlib SYSTEM INTERFACE ${ORTEL_MINGW_ZLIB_INCLUDE})

# libpng compiled here from Debian's source package, unpacked by scripts/install-deps.sh.
set(ORTEL_LIBPNG_SOURCE ${PROJECT_SOURCE_DIR}/build/deps/libpng1.6-1.6.39 CACHE PATH
    "Debian's libpng1.6 source tree, unpacked")
if(NOT EXISTS ${ORTEL_LIBPNG_SOURCE}/png.c)
  message(FATAL_ERROR "libpng sources not found in ${ORTEL_LIBPNG_SOURCE}: run ./scripts/install-deps.sh")
endif()
# A tree left from an older pin would build without its security fixes.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/install-deps.sh png_pin REGEX "^png_version=")
string(REPLACE "png_version=" "" png_pin "${png_pin}")
file(STRINGS ${ORTEL_LIBPNG_SOURCE}/debian/changelog png_release LIMIT_COUNT 1)
string(REGEX REPLACE "^libpng1.6 \\(([^)]*)\\).*" "\\1" png_release "${png_release}")
if(NOT png_release STREQUAL png_pin)
  message(FATAL_ERROR "${ORTEL_LIBPNG_SOURCE} is not libpng1.6 ${png_pin}, the version "
                      "scripts/install-deps.sh pins: run ./scripts/install-deps.sh")
endif()
set(png_config ${CMAKE_BINARY_DIR}/libpng-config)
# The prebuilt configuration header is libpng's default one; making it would need awk.
configure_file(${ORTEL_LIBPNG_SOURCE}/scripts/pnglibconf.h.prebuilt ${png_config}/pnglibconf.h COPYONLY)
set(png_sources)
foreach(f png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans
          pngwio pngwrite pngwtran pngwutil)
  list(APPEND png_sources ${ORTEL_LIBPNG_SOURCE}/${f}.c)
endforeach()
add_library(ortel_png STATIC ${png_sources})
target_include_directories(ortel_png SYSTEM PUBLIC ${ORTEL_LIBPNG_SOURCE} ${png_config})
target_link_libraries(ortel_png PUBLIC ortel_zlib)
# Someone else's code: built as it comes, without our warnings.
target_compile_options(ortel_png PRIVATE -w)

# The tests run in Wine, in a prefix of their own inside the build tree, without debug output
# and without the prompts to install Mono or Gecko.
if(ORTEL_BUILD_TESTS)
  find_program(ORTEL_WINE wine REQUIRED)
  find_program(ORTEL_WINESERVER wineserver PATHS /usr/lib/wine REQUIRED)
  set(ORTEL_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(ORTEL_WINE_ENV WINEPREFIX=${ORTEL_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
                     WINEARCH=win64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${ORTEL_WINE_ENV} ${ORTEL_WINE})
endif()
