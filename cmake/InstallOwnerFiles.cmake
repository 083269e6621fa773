# Runs inside `cmake --install`: lays out the files an owner may change
# (greetings, translations, sounds, web files, the modem script, ...) without
# ever replacing the owner's own. A file is installed where none is there yet,
# or where the one there is still the very file installed last time; the file
# as shipped is also kept under Shipped/, which is how the next install tells
# the two apart, and where the programs find the shipped original. A file
# shipped before (its copy is under Shipped/) that is gone was removed by the
# owner: it stays removed.
#
# In: ZOLT_OWNER_SOURCES and ZOLT_OWNER_NAMES, lists of the same length: each
# shipped file and its path below the installation folder.
set(_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
list(LENGTH ZOLT_OWNER_SOURCES _count)
if(_count GREATER 0)
  math(EXPR _last "${_count} - 1")
  foreach(_i RANGE ${_last})
    list(GET ZOLT_OWNER_SOURCES ${_i} _source)
    list(GET ZOLT_OWNER_NAMES ${_i} _name)
    set(_target "${_root}/${_name}")
    # A folder's marker only makes the folder.
    if(_name MATCHES "(^|/)\\.keep$")
      if(NOT EXISTS "${_target}")
        message(STATUS "Installing: ${_target}")
        get_filename_component(_folder "${_target}" DIRECTORY)
        file(MAKE_DIRECTORY "${_folder}")
        file(COPY_FILE "${_source}" "${_target}")
      endif()
      continue()
    endif()
    set(_shipped "${_root}/Shipped/${_name}")
    set(_take FALSE)
    if(NOT EXISTS "${_target}")
      if(NOT EXISTS "${_shipped}")
        set(_take TRUE)
      endif()
    elseif(EXISTS "${_shipped}")
      file(SHA256 "${_target}" _now)
      file(SHA256 "${_shipped}" _before)
      if(_now STREQUAL _before)
        set(_take TRUE)
      endif()
    endif()
    get_filename_component(_folder "${_target}" DIRECTORY)
    get_filename_component(_shippedFolder "${_shipped}" DIRECTORY)
    file(MAKE_DIRECTORY "${_folder}" "${_shippedFolder}")
    if(_take)
      message(STATUS "Installing: ${_target}")
      file(COPY_FILE "${_source}" "${_target}" ONLY_IF_DIFFERENT)
    elseif(NOT EXISTS "${_target}")
      message(STATUS "Left out (removed by the owner): ${_target}")
    else()
      message(STATUS "Kept (the owner's): ${_target}")
    endif()
    file(COPY_FILE "${_source}" "${_shipped}" ONLY_IF_DIFFERENT)
  endforeach()
endif()
