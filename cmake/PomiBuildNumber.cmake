# SPDX-License-Identifier: MIT
# POMI_BUILD_NUMBER_VALUE: the build number the programs report. A value given in the cache wins;
# otherwise a git checkout gives its commit count, read at configure time; otherwise none.
set(POMI_BUILD_NUMBER_VALUE "${POMI_BUILD_NUMBER}")
if(POMI_BUILD_NUMBER_VALUE STREQUAL "")
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
                        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                        OUTPUT_VARIABLE POMI_BUILD_NUMBER_VALUE
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_result)
        if(NOT git_result EQUAL 0)
            set(POMI_BUILD_NUMBER_VALUE "")
        endif()
    endif()
endif()
