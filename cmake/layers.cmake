# The layers of the tree (base, platform, document, merge, app) are kept by the
# build: a target sees the headers of its own folder and of the libraries it
# links, nothing else. Each folder's headers are linked into an include root
# of the target's own under the build folder, so "document/x.h" is found only
# by a target that links the document library, and an include that reaches
# upward fails to compile. There is no include path of the whole source tree.
function(tarnwick_expose_headers target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL INTERFACE_LIBRARY)
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL EXECUTABLE)
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
