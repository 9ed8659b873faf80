# A cross build for Debian's ARCH with its cross compiler (TRIPLET-g++, its C
# and C++ runtimes in /usr/TRIPLET) and the other libraries from a sysroot
# unpacked from the architecture's packages (scripts/cross-sysroot.sh ARCH
# DIR: DIR/root; by default build-sysroot/ARCH beside the source):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross-sysroot.cmake -DONDRIVEX_CROSS_ARCH=ARCH ...
# The tests run under qemu-user, or on i386 through the architecture's own
# loader on this processor, so that the x87 is the machine's own, not an
# emulator's.
#
# ARCH: the compiler's triplet, the libraries' folder, CMAKE_SYSTEM_PROCESSOR,
# the tests' runner.
set(_cross_armhf arm-linux-gnueabihf arm-linux-gnueabihf armv7l qemu-arm)
set(_cross_armel arm-linux-gnueabi arm-linux-gnueabi armv5tel qemu-arm)  # no floating-point unit
set(_cross_i386 i686-linux-gnu i386-linux-gnu i686 loader)
set(_cross_ppc64el powerpc64le-linux-gnu powerpc64le-linux-gnu ppc64le qemu-ppc64le)
set(_cross_s390x s390x-linux-gnu s390x-linux-gnu s390x qemu-s390x)  # big-endian
set(_cross_mips64el mips64el-linux-gnuabi64 mips64el-linux-gnuabi64 mips64 qemu-mips64el)
set(_cross_mipsel mipsel-linux-gnu mipsel-linux-gnu mips qemu-mipsel)
if(NOT DEFINED _cross_${ONDRIVEX_CROSS_ARCH})
  message(FATAL_ERROR "ONDRIVEX_CROSS_ARCH is '${ONDRIVEX_CROSS_ARCH}': give one of "
                      "armhf, armel, i386, ppc64el, s390x, mips64el, mipsel")
endif()
# The compiler's checks configure projects of their own with this file: they get the architecture too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ONDRIVEX_CROSS_ARCH)
list(GET _cross_${ONDRIVEX_CROSS_ARCH} 0 ONDRIVEX_CROSS_TRIPLET)
list(GET _cross_${ONDRIVEX_CROSS_ARCH} 1 ONDRIVEX_CROSS_MULTIARCH)
list(GET _cross_${ONDRIVEX_CROSS_ARCH} 2 CMAKE_SYSTEM_PROCESSOR)
list(GET _cross_${ONDRIVEX_CROSS_ARCH} 3 ONDRIVEX_CROSS_RUNNER)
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
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/${ONDRIVEX_CROSS_TRIPLET}/lib/ld-linux.so.2 --library-path
                                    /usr/${ONDRIVEX_CROSS_TRIPLET}/lib:${_libs})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ONDRIVEX_CROSS_RUNNER} -L /usr/${ONDRIVEX_CROSS_TRIPLET} -E
                                    LD_LIBRARY_PATH=${_libs})
endif()
