# Layers the build checks. Each library sees only the folders of the layers it may use:
# its own folder through a link in build/layers/<library>/ (so that "engine/X.h" is found
# by the engine and the libraries that link it, and "host/Y.h" is not), the shared
# headers of include/, and what the libraries it links give it. An upward include then
# fails to compile. The programs of tools/, tests/ and bench/ see the whole tree.
#
#   kv_layer(TARGET FOLDER [PRIVATE])   FOLDER relative to the source tree
function(kv_layer target folder)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  set(link ${root}/${folder})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${link})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(ARGN STREQUAL "PRIVATE")
    set(scope PRIVATE)
  elseif(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# The headers every layer may include: the interfaces of include/ (by file name).
add_library(shared_headers INTERFACE)
target_include_directories(shared_headers INTERFACE ${CMAKE_SOURCE_DIR}/include)

# kv_layer_probes(LIBRARY HEADER [LIBRARY HEADER]...): the test layers_refuse_upward_includes
# compiles, for each pair, a file that includes HEADER with nothing but LIBRARY's include
# folders, and passes only when each of them fails for want of that header.
function(kv_layer_probes)
  set(pairs "")
  set(n 0)
  while(ARGN)
    list(POP_FRONT ARGN library header)
    math(EXPR n "${n} + 1")
    set(source ${CMAKE_BINARY_DIR}/layers/probes/probe${n}.cpp)
    file(WRITE ${source}.in "#include \"${header}\"\n")
    configure_file(${source}.in ${source} COPYONLY)
    add_library(layer_probe${n} OBJECT EXCLUDE_FROM_ALL ${source})
    target_link_libraries(layer_probe${n} PRIVATE ${library})
    list(APPEND pairs "layer_probe${n}=${header}")
  endwhile()
  string(REPLACE ";" "," pairs "${pairs}")
  add_test(NAME layers_refuse_upward_includes
           COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPROBES=${pairs}
                   -P ${CMAKE_SOURCE_DIR}/cmake/ExpectUpwardIncludeFails.cmake)
endfunction()
