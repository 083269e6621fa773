# Copies resources/ into the staged installation folder, file by file, so a
# rebuild only touches what changed. `cmake --install` lays out the same tree.
file(GLOB_RECURSE ZOLT_RESOURCE_FILES RELATIVE ${CMAKE_SOURCE_DIR}/resources
     CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
set(_staged)
foreach(rel IN LISTS ZOLT_RESOURCE_FILES)
  set(src ${CMAKE_SOURCE_DIR}/resources/${rel})
  set(dst ${ZOLT_STAGE_DIR}/${rel})
  add_custom_command(OUTPUT ${dst}
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${dst}
                     DEPENDS ${src} VERBATIM)
  list(APPEND _staged ${dst})
endforeach()
add_custom_target(zolt_stage_resources ALL DEPENDS ${_staged})

install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION .)
