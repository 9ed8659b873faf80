# Cross-building for 32-bit little-endian MIPS Linux (Debian's mipsel)
# with Debian's cross compiler and a sysroot of the architecture's libraries
# (cmake/cross-sysroot.cmake); the tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR mips)
set(ONDRIVEX_CROSS_ARCH mipsel)
set(ONDRIVEX_CROSS_TRIPLET mipsel-linux-gnu)
set(ONDRIVEX_CROSS_MULTIARCH mipsel-linux-gnu)
set(ONDRIVEX_CROSS_RUNNER qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/cross-sysroot.cmake)
