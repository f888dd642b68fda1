# The native tree (build/native, system g++ on Linux x86_64): the portable engine core,
# the LV2, VST3 and CLAP plug-ins built from it, their tests and the native benchmark.
# The arithmetic rules are the Windows builds': SSE2 doubles, -O2, no fast-math and no
# fused multiply-add contraction, so both give the same numbers.
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
  message(FATAL_ERROR "the native tree needs an x86 processor (the frame loops are SSE2)")
endif()
set(kv_native_flags "-O2 -msse2 -ffp-contract=off")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  string(APPEND kv_native_flags " -mfpmath=sse")
endif()
string(APPEND CMAKE_C_FLAGS " ${kv_native_flags}")
string(APPEND CMAKE_CXX_FLAGS " ${kv_native_flags}")

include_directories(${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
enable_testing()

add_subdirectory(engine)
add_subdirectory(plugin)
add_subdirectory(tests/native)
