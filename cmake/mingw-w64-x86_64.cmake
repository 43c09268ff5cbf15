# Cross build for 64-bit Windows with Debian's mingw-w64 compilers, posix thread model
# (std::thread and the standard mutexes work).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORTEL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORTEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORTEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ORTEL_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${ORTEL_MINGW_TRIPLE}-objdump)

# Libraries and headers for the target only from the mingw tree; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ORTEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
