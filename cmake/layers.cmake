# A layer is a library over one folder of the source tree. Its headers are
# seen through a folder of its own in the build tree, which holds only a link
# to that source folder, so a target sees the headers of the layers it links
# and of no other: including a layer it does not link fails to compile.
#   ondrivex_layer(TARGET FOLDER SOURCES...)   a static library
#   ondrivex_layer_headers(TARGET FOLDER)      FOLDER's headers for TARGET alone

function(ondrivex_layer_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

function(ondrivex_layer target folder)
  add_library(${target} STATIC ${ARGN})
  target_link_libraries(${target} PUBLIC ondrivex_options)
  ondrivex_layer_headers(${target} ${folder})
endfunction()
