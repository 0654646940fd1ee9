# SPDX-License-Identifier: Apache-2.0
# Sets BRISKOLT_OPERATION_NAMES to the 25 operation names of the one list in
# reader_library.h (its "X(name, ..." entries). Used at configure time and by
# check_exports.cmake at test time.
get_filename_component(_briskolt_dir ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
# Read whole and matched with MATCHALL: the header's lines hold unbalanced
# square brackets, which would break CMake's list splitting of file(STRINGS).
file(READ ${_briskolt_dir}/reader_library.h _briskolt_header)
string(REGEX MATCHALL "\n *X\\([A-Za-z]+," _briskolt_entries "${_briskolt_header}")
set(BRISKOLT_OPERATION_NAMES)
foreach(entry IN LISTS _briskolt_entries)
    string(REGEX MATCH "X\\(([A-Za-z]+)," _ "${entry}")
    list(APPEND BRISKOLT_OPERATION_NAMES ${CMAKE_MATCH_1})
endforeach()
list(LENGTH BRISKOLT_OPERATION_NAMES _briskolt_count)
if(NOT _briskolt_count EQUAL 25)
    message(FATAL_ERROR "reader_library.h lists ${_briskolt_count} operations, not 25")
endif()
