# SPDX-License-Identifier: LGPL-2.1-or-later
find_program(doxygen doxygen)
if(NOT doxygen)
    message("doxygen is not installed: the API reference is not checked")
    return()
endif()
get_filename_component(folder ${DOXYFILE} DIRECTORY)
execute_process(COMMAND ${doxygen} ${DOXYFILE} WORKING_DIRECTORY ${folder}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "doxygen found faults in the API reference (${rc}):\n${err}")
endif()
