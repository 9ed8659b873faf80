# Cross-building for 64-bit little-endian MIPS Linux (Debian's mips64el)
# with Debian's cross compiler and a sysroot of the architecture's libraries
# (cmake/cross-sysroot.cmake); the tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(ONDRIVEX_CROSS_ARCH mips64el)
set(ONDRIVEX_CROSS_TRIPLET mips64el-linux-gnuabi64)
set(ONDRIVEX_CROSS_MULTIARCH mips64el-linux-gnuabi64)
set(ONDRIVEX_CROSS_RUNNER qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/cross-sysroot.cmake)
