# `format` lays out every tracked C++ source by the project's .clang-format;
# `check-format` fails, naming the files, when any of them drifts from it.
find_program(CLANG_FORMAT_PROGRAM NAMES clang-format clang-format-14)
if(CLANG_FORMAT_PROGRAM)
  foreach(mode format check)
    set(target ${mode})
    if(mode STREQUAL "check")
      set(target check-format)
    endif()
    add_custom_target(${target}
      COMMAND ${CMAKE_COMMAND} -DCLANG_FORMAT=${CLANG_FORMAT_PROGRAM} -DMODE=${mode}
              -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/RunClangFormat.cmake
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      VERBATIM)
  endforeach()
endif()
