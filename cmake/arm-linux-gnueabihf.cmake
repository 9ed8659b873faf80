# Cross-building for 32-bit ARM Linux (Debian's armhf)
# with Debian's cross compiler and a sysroot of the architecture's libraries
# (cmake/cross-sysroot.cmake); the tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(ONDRIVEX_CROSS_ARCH armhf)
set(ONDRIVEX_CROSS_TRIPLET arm-linux-gnueabihf)
set(ONDRIVEX_CROSS_MULTIARCH arm-linux-gnueabihf)
set(ONDRIVEX_CROSS_RUNNER qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-sysroot.cmake)
