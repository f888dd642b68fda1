# What both cross toolchains share: mingw-w64 with the posix thread model, found through
# KV_MINGW_TRIPLET (i686-w64-mingw32 or x86_64-w64-mingw32), linked statically so the
# DLL and the programs need no mingw runtime beside them.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER   ${KV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${KV_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KV_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Never fast-math and no fused multiply-add contraction: the signal path is IEEE double
# arithmetic, operation for operation, the same on every build.
set(CMAKE_C_FLAGS_INIT   "-O2 ${KV_ARCH_FLAGS} -ffp-contract=off")
set(CMAKE_CXX_FLAGS_INIT "-O2 ${KV_ARCH_FLAGS} -ffp-contract=off")
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
