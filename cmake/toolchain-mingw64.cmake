# Cross toolchain: 64-bit Windows (x86_64) with mingw-w64, posix thread model.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KV_MINGW_TRIPLET x86_64-w64-mingw32)
# SSE2 doubles are the x86_64 default.
set(KV_ARCH_FLAGS "")
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
