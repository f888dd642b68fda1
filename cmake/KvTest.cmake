# Test programs and their CTest tests, for the i686 and the x86_64 build of the same sources.
#
# kv_add_test(NAME SOURCES... [LIBS lib...] [ARCHS x86|x64|both] [PROPERTIES prop value...])
#   One test program, registered as one CTest test per architecture, run under Wine.
#   ARCHS       the builds that run it: x86 (the default; the i686 build only), x64 or both.
#               The i686 test is called NAME and runs build/bin/NAME.exe in build/wine; the
#               x86_64 test is called NAME_x64 and runs build/bin64/NAME.exe in build/wine64.
#   PROPERTIES  test properties (RESOURCE_LOCK, TIMEOUT, ...) for the test of every
#               architecture. set_tests_properties(NAME ...) reaches the i686 test only;
#               kv_set_tests_properties(NAME... PROPERTIES ...) reaches both.
#   A program added later that should run on both builds needs only `ARCHS both`.
#
# The i686 tree (build/) registers the tests of both architectures, so one ctest in build/
# runs everything; `make` builds both trees first. The x86_64 tree (build/x64) builds the
# programs it tests and registers NAME for each program as well (the 64-bit test, or a
# disabled stand-in for an i686-only one) so that the same CMakeLists hold in both trees;
# a program that a tree does not test is left out of that tree's default build.
function(kv_add_test name)
  # PARSE_ARGV keeps a list value such as RESOURCE_LOCK "pointer;display" in one piece.
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBS;ARCHS;PROPERTIES")
  if(NOT ARG_ARCHS)
    set(ARG_ARCHS x86)
  elseif(ARG_ARCHS STREQUAL "both")
    set(ARG_ARCHS x86 x64)
  endif()
  foreach(a ${ARG_ARCHS})
    if(NOT a MATCHES "^(x86|x64)$")
      message(FATAL_ERROR "kv_add_test(${name}): ARCHS takes x86, x64 or both, not '${a}'")
    endif()
  endforeach()

  set(wine_run ${CMAKE_SOURCE_DIR}/scripts/wine-run)
  # The program exists in both trees, so that the commands that follow a kv_add_test
  # (add_dependencies, target_...) hold in both; a tree that does not test it leaves it
  # out of its default build.
  set(exclude "")
  if(NOT KV_ARCH IN_LIST ARG_ARCHS)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  add_executable(${name} ${exclude} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} gmock gtest_main)
  if(KV_ARCH IN_LIST ARG_ARCHS)
    add_test(NAME ${name} COMMAND ${name})   # through the tree's emulator, in its own prefix
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 ${ARG_PROPERTIES})
  elseif(KV_ARCH STREQUAL "x64")
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "${name} is built for the i686 tree only")
    set_tests_properties(${name} PROPERTIES DISABLED TRUE)
  endif()
  if(KV_ARCH STREQUAL "x86" AND "x64" IN_LIST ARG_ARCHS)
    add_test(NAME ${name}_x64 COMMAND ${wine_run} --prefix=${KV_BUILD_ROOT}/wine64 ${KV_BUILD_ROOT}/bin64/${name}.exe)
    set_tests_properties(${name}_x64 PROPERTIES TIMEOUT 600 ${ARG_PROPERTIES})
  endif()
endfunction()

# kv_set_tests_properties(NAME... PROPERTIES prop value...)
# Sets test properties on every architecture's test of each program kv_add_test registered.
function(kv_set_tests_properties)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "" "PROPERTIES")
  foreach(name ${ARG_UNPARSED_ARGUMENTS})
    foreach(t ${name} ${name}_x64)
      if(TEST ${t})
        set_tests_properties(${t} PROPERTIES ${ARG_PROPERTIES})
      endif()
    endforeach()
  endforeach()
endfunction()
