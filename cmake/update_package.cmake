# Makes the update package: installs the build into a staging folder, strips the
# debugging information and zips the program folder (paths relative to it, file
# modes kept).
#   cmake -DBUILD_DIR=<build> -DOUTPUT=<file.zip> -DSTAGE=<scratch folder> -P update_package.cmake
foreach(var BUILD_DIR OUTPUT STAGE)
  if(NOT ${var})
    message(FATAL_ERROR "update_package: ${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${STAGE}")
file(REMOVE "${OUTPUT}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${STAGE}"
  OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "update_package: the installation failed")
endif()
set(STRIP_DIR "${STAGE}")
include(${CMAKE_CURRENT_LIST_DIR}/strip_debug_info.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${OUTPUT}" --format=zip .
  WORKING_DIRECTORY "${STAGE}/lib/lumoba" RESULT_VARIABLE rc)
file(REMOVE_RECURSE "${STAGE}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "update_package: the archive could not be written")
endif()
message(STATUS "Update package: ${OUTPUT}")
