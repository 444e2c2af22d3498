# Cross-build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu. The
# arm64 libraries (Xlib, Xext, GoogleTest) are Debian's multiarch packages in
# /usr/lib/aarch64-linux-gnu, so / is searched beside the cross root; the
# library architecture keeps the search in the aarch64 folders.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs built here run under qemu-user (QEMU_LD_PREFIX: an arm64 root).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
