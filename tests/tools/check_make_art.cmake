# Runs make_art and checks what it leaves behind.
#   MODE=matches  the text sources in SOURCE_DIR give, byte for byte, the bitmaps
#                 committed in ASSETS_DIR.
#   MODE=rejects  a source folder with a broken sprite map makes it fail with a message
#                 and write nothing.
# WORK_DIR is scratch space, emptied first.

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(pictures sprites.bmp tile.bmp)

if(MODE STREQUAL "matches")
  execute_process(COMMAND "${MAKE_ART}" "${SOURCE_DIR}" "${WORK_DIR}/out"
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "make_art failed (${result}): ${errors}")
  endif()
  foreach(picture IN LISTS pictures)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
      "${WORK_DIR}/out/${picture}" "${ASSETS_DIR}/${picture}" RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      message(FATAL_ERROR "assets/${picture} is not what tools/art generates; run "
                          "make_art tools/art assets and commit the result")
    endif()
  endforeach()

elseif(MODE STREQUAL "rejects")
  # A copy of the real sources with one sprite row cut short.
  file(COPY "${SOURCE_DIR}/palette.txt" "${SOURCE_DIR}/tile.txt" DESTINATION "${WORK_DIR}/src")
  file(READ "${SOURCE_DIR}/sprites.txt" sprites)
  string(REGEX REPLACE "(cell down 0\n)\\.\\." "\\1" broken "${sprites}")
  if(broken STREQUAL sprites)
    message(FATAL_ERROR "could not find 'cell down 0' to break in sprites.txt")
  endif()
  file(WRITE "${WORK_DIR}/src/sprites.txt" "${broken}")
  execute_process(COMMAND "${MAKE_ART}" "${WORK_DIR}/src" "${WORK_DIR}/out"
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 1)
    message(FATAL_ERROR "make_art should fail with status 1 on a short row, got ${result}")
  endif()
  if(NOT errors MATCHES "sprites\\.txt:[0-9]+: row 1 of cell down 0 is 30 characters wide")
    message(FATAL_ERROR "make_art gave no clear message for a short row: ${errors}")
  endif()
  foreach(picture IN LISTS pictures)
    if(EXISTS "${WORK_DIR}/out/${picture}")
      message(FATAL_ERROR "make_art wrote ${picture} from broken sources")
    endif()
  endforeach()

else()
  message(FATAL_ERROR "MODE must be matches or rejects, not '${MODE}'")
endif()
