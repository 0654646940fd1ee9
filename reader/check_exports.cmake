# SPDX-License-Identifier: Apache-2.0
# Fails unless LIBRARY defines exactly the 25 reader operations as dynamic
# symbols. Run with -DNM=<nm> -DLIBRARY=<shared library>.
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

list(SORT expected)
list(SORT found)
if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${LIBRARY} exports\n  ${found}\ninstead of\n  ${expected}")
endif()
message(STATUS "${LIBRARY}: exactly the 25 operations")
