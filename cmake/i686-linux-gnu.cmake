# Cross-building for 32-bit x86 Linux (Debian's i386)
# with Debian's cross compiler and a sysroot of the architecture's libraries
# (cmake/cross-sysroot.cmake); the tests run on this processor through the
# i386 loader, so that the x87 is the machine's own, not an emulator's.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ONDRIVEX_CROSS_ARCH i386)
set(ONDRIVEX_CROSS_TRIPLET i686-linux-gnu)
set(ONDRIVEX_CROSS_MULTIARCH i386-linux-gnu)
set(ONDRIVEX_CROSS_RUNNER loader)
set(ONDRIVEX_CROSS_LOADER ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/cross-sysroot.cmake)
