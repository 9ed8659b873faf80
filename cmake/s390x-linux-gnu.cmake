# Cross-building for IBM Z Linux (Debian's s390x, big-endian)
# with Debian's cross compiler and a sysroot of the architecture's libraries
# (cmake/cross-sysroot.cmake); the tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ONDRIVEX_CROSS_ARCH s390x)
set(ONDRIVEX_CROSS_TRIPLET s390x-linux-gnu)
set(ONDRIVEX_CROSS_MULTIARCH s390x-linux-gnu)
set(ONDRIVEX_CROSS_RUNNER qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-sysroot.cmake)
