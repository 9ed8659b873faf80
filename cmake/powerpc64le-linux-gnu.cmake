# Cross-building for 64-bit little-endian POWER Linux (Debian's ppc64el)
# with Debian's cross compiler and a sysroot of the architecture's libraries
# (cmake/cross-sysroot.cmake); the tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(ONDRIVEX_CROSS_ARCH ppc64el)
set(ONDRIVEX_CROSS_TRIPLET powerpc64le-linux-gnu)
set(ONDRIVEX_CROSS_MULTIARCH powerpc64le-linux-gnu)
set(ONDRIVEX_CROSS_RUNNER qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/cross-sysroot.cmake)
