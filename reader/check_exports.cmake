# SPDX-License-Identifier: Apache-2.0
# Fails unless LIBRARY defines the 25 reader operations as dynamic symbols,
# and nothing else but optional exports (optional_exports.h).
# Run with -DNM=<nm> -DLIBRARY=<shared library>.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ReaderOperations.cmake)
set(expected ${BRISKOLT_OPERATION_NAMES})

execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${result}")
endif()

set(found)
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    # "<address> <type> <name>[@version]"
    if(line MATCHES "^[0-9A-Fa-f]* *[A-Za-z] ([^@ ]+)")
        list(APPEND found "${CMAKE_MATCH_1}")
    endif()
endforeach()

set(optional)
foreach(name IN LISTS BRISKOLT_OPTIONAL_EXPORT_NAMES)
    if(name IN_LIST found)
        list(APPEND optional ${name})
        list(REMOVE_ITEM found ${name})
    endif()
endforeach()

list(SORT expected)
list(SORT found)
if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${LIBRARY} exports\n  ${found}\ninstead of\n  ${expected}\n"
                        "(beside the optional ${BRISKOLT_OPTIONAL_EXPORT_NAMES})")
endif()
if(optional)
    message(STATUS "${LIBRARY}: the 25 operations and the optional ${optional}")
else()
    message(STATUS "${LIBRARY}: exactly the 25 operations")
endif()
