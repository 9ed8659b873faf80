# Cross-building for 32-bit ARM Linux without a floating-point unit (Debian's armel)
# with Debian's cross compiler and a sysroot of the architecture's libraries
# (cmake/cross-sysroot.cmake); the tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(ONDRIVEX_CROSS_ARCH armel)
set(ONDRIVEX_CROSS_TRIPLET arm-linux-gnueabi)
set(ONDRIVEX_CROSS_MULTIARCH arm-linux-gnueabi)
set(ONDRIVEX_CROSS_RUNNER qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-sysroot.cmake)
