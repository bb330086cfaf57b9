# Runs the picture tool into WORK and fails when a picture it makes differs from
# the committed one in COMMITTED (docs/assets), or when the two sets differ.
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${PICTURES}" "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the picture tool failed (${status})")
endif()

file(GLOB made RELATIVE "${WORK}" "${WORK}/*.png")
file(GLOB committed RELATIVE "${COMMITTED}" "${COMMITTED}/*.png")
if(NOT made STREQUAL committed)
  message(FATAL_ERROR "the picture tool makes [${made}] but docs/assets holds [${committed}]")
endif()

foreach(picture IN LISTS made)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${picture}" "${COMMITTED}/${picture}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "docs/assets/${picture} is not what the picture tool makes from the "
                        "asset tables: rebuild the pictures with the vexa_docs_pictures target")
  endif()
endforeach()
message(STATUS "docs/assets pictures match the asset tables: ${made}")
