# Runs the asset-table generator into WORK and fails when a table it makes differs
# from the committed one in COMMITTED, or when the two sets of tables differ.
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${GENERATOR}" "${SOURCES}" "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the asset-table generator failed (${status})")
endif()

file(GLOB generated RELATIVE "${WORK}" "${WORK}/*.txt")
file(GLOB committed RELATIVE "${COMMITTED}" "${COMMITTED}/*.txt")
list(REMOVE_ITEM committed CMakeLists.txt)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "the generator makes [${generated}] but assets holds [${committed}]")
endif()

foreach(table IN LISTS generated)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${table}" "${COMMITTED}/${table}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "assets/${table} is not what the generator makes from assets/src: "
                        "never edit it by hand; rebuild it with the vexa_assets_regenerate target")
  endif()
endforeach()
message(STATUS "asset tables match their sources: ${generated}")
