# A cross build for Debian's ARCH with its cross compiler (TRIPLET-g++, its C
# and C++ runtimes in /usr/TRIPLET) and the other libraries from a sysroot
# unpacked from the architecture's packages (scripts/cross-sysroot.sh ARCH
# DIR: DIR/root; by default build-sysroot/ARCH beside the source). The
# including toolchain file sets ONDRIVEX_CROSS_ARCH, ONDRIVEX_CROSS_TRIPLET
# (the compiler's), ONDRIVEX_CROSS_MULTIARCH (the libraries' folder name) and
# CMAKE_SYSTEM_PROCESSOR; the tests run under ONDRIVEX_CROSS_RUNNER (qemu-user,
# or the architecture's own loader where the machine runs it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ONDRIVEX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ONDRIVEX_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ONDRIVEX_CROSS_MULTIARCH})
if(DEFINED ENV{ONDRIVEX_SYSROOT})
  set(_sysroot $ENV{ONDRIVEX_SYSROOT})
else()
  get_filename_component(_sysroot "${CMAKE_CURRENT_LIST_DIR}/../build-sysroot/${ONDRIVEX_CROSS_ARCH}/root" ABSOLUTE)
endif()
if(NOT EXISTS "${_sysroot}/.done")
  message(FATAL_ERROR "no sysroot for ${ONDRIVEX_CROSS_ARCH} in ${_sysroot}: "
                      "bash scripts/cross-sysroot.sh ${ONDRIVEX_CROSS_ARCH} ${_sysroot}/..")
endif()
# Libraries and headers from the sysroot; programs from the machine.
set(CMAKE_FIND_ROOT_PATH "${_sysroot}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(_libs "${_sysroot}/lib/${ONDRIVEX_CROSS_MULTIARCH}:${_sysroot}/usr/lib/${ONDRIVEX_CROSS_MULTIARCH}")
# The libraries' own dependencies (libpng's zlib) are found at link time there too.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${_libs}")
if(ONDRIVEX_CROSS_RUNNER STREQUAL "loader")
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/${ONDRIVEX_CROSS_TRIPLET}/lib/${ONDRIVEX_CROSS_LOADER} --library-path
                                    /usr/${ONDRIVEX_CROSS_TRIPLET}/lib:${_libs})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ONDRIVEX_CROSS_RUNNER} -L /usr/${ONDRIVEX_CROSS_TRIPLET} -E
                                    LD_LIBRARY_PATH=${_libs})
endif()
