# SPDX-License-Identifier: MIT
# Fails when one of PROGRAMS (separated by "|") needs a library matching FORBIDDEN (a regular
# expression) at start, directly or through another library: such a library belongs in a module
# that is loaded on first need (libvips in the thumbnail module, libcurl in the transfer module,
# Qt in pomi's card module).
string(REPLACE "|" ";" programs "${PROGRAMS}")
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${programs}
    RESOLVED_DEPENDENCIES_VAR resolved
    UNRESOLVED_DEPENDENCIES_VAR unresolved)
list(LENGTH resolved count)
if(count EQUAL 0)
    message(FATAL_ERROR "no libraries found for ${programs}")
endif()
foreach(library IN LISTS resolved unresolved)
    if(library MATCHES "${FORBIDDEN}")
        message(FATAL_ERROR "a program loads ${library} at start")
    endif()
endforeach()
message(STATUS "${count} libraries at start, none of them matching ${FORBIDDEN}")
