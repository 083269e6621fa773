# Copies resources/ into the staged installation folder, file by file, so a
# rebuild only touches what changed. `cmake --install` lays out the same tree:
# read-only resources are replaced, the files an owner may change are kept
# (cmake/InstallOwnerFiles.cmake).

# What an owner changes: recorded greetings, translations edited in the
# translation editor, event sounds, the web pages' files, the modem script,
# pictures, calls and journals.
set(ZOLT_OWNER_FOLDERS Data Greets Journal LegalGreets Pics Sound Trans WWW)
set(ZOLT_OWNER_FILES AT_Commands_Scenario.txt)

function(zolt_is_owner_file rel out)
  string(REGEX MATCH "^[^/]+" top "${rel}")
  if(rel IN_LIST ZOLT_OWNER_FILES OR (rel MATCHES "/" AND top IN_LIST ZOLT_OWNER_FOLDERS))
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# zolt_install_owner_files(SOURCES file... DESTINATION dir): installs the
# files into dir of the installation only where the owner has not changed
# what is there, and keeps their shipped copies under Shipped/dir.
function(zolt_install_owner_files)
  cmake_parse_arguments(O "" "DESTINATION" "SOURCES" ${ARGN})
  set(names)
  foreach(source IN LISTS O_SOURCES)
    get_filename_component(name "${source}" NAME)
    if(O_DESTINATION STREQUAL ".")
      list(APPEND names "${name}")
    else()
      list(APPEND names "${O_DESTINATION}/${name}")
    endif()
  endforeach()
  install(CODE "set(ZOLT_OWNER_SOURCES \"${O_SOURCES}\")
set(ZOLT_OWNER_NAMES \"${names}\")
include(\"${CMAKE_SOURCE_DIR}/cmake/InstallOwnerFiles.cmake\")")
endfunction()

file(GLOB_RECURSE ZOLT_RESOURCE_FILES RELATIVE ${CMAKE_SOURCE_DIR}/resources
     CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
set(_staged)
foreach(rel IN LISTS ZOLT_RESOURCE_FILES)
  set(src ${CMAKE_SOURCE_DIR}/resources/${rel})
  get_filename_component(folder "${rel}" DIRECTORY)
  if(folder STREQUAL "")
    set(folder .)
  endif()
  zolt_is_owner_file("${rel}" owner)
  set(targets ${ZOLT_STAGE_DIR}/${rel})
  if(owner)
    # The staged folder keeps the shipped copies too, as an installation
    # does (a folder's marker has none).
    if(NOT rel MATCHES "(^|/)\\.keep$")
      list(APPEND targets ${ZOLT_STAGE_DIR}/Shipped/${rel})
    endif()
    zolt_install_owner_files(SOURCES ${src} DESTINATION ${folder})
  else()
    install(FILES ${src} DESTINATION ${folder})
  endif()
  foreach(dst IN LISTS targets)
    add_custom_command(OUTPUT ${dst}
                       COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${dst}
                       DEPENDS ${src} VERBATIM)
    list(APPEND _staged ${dst})
  endforeach()
endforeach()
add_custom_target(zolt_stage_resources ALL DEPENDS ${_staged})
