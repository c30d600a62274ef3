# SPDX-License-Identifier: LGPL-2.1-or-later
# Included by the test scripts that install the build into a scratch prefix and use it
# from there as a downstream project would. Needs BUILD_DIR and WORK_DIR; empties WORK_DIR,
# installs into ${prefix} (WORK_DIR/prefix) and offers run().

# run(<command>...): fails the test unless the command succeeds; leaves its output in out and err.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${stdout}\n${stderr}")
    endif()
    set(out "${stdout}" PARENT_SCOPE)
    set(err "${stderr}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
