# SPDX-License-Identifier: Apache-2.0
# Sets BRISKOLT_OPERATION_NAMES to the 25 operation names of the one list in
# reader_library.h (its "X(name, ..." entries), and BRISKOLT_OPTIONAL_EXPORT_NAMES
# to those of optional_exports.h, which a library may export beside them.
# Used at configure time and by check_exports.cmake at test time.
get_filename_component(_briskolt_dir ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)

# The names of a header's "X(name, ..." entries, in order. The header is read
# whole and matched with MATCHALL: its lines hold unbalanced square brackets,
# which would break CMake's list splitting of file(STRINGS).
function(_briskolt_entry_names header out)
    file(READ ${header} text)
    string(REGEX MATCHALL "\n *X\\([A-Za-z]+," entries "${text}")
    set(names)
    foreach(entry IN LISTS entries)
        string(REGEX MATCH "X\\(([A-Za-z]+)," _ "${entry}")
        list(APPEND names ${CMAKE_MATCH_1})
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

_briskolt_entry_names(${_briskolt_dir}/reader_library.h BRISKOLT_OPERATION_NAMES)
list(LENGTH BRISKOLT_OPERATION_NAMES _briskolt_count)
if(NOT _briskolt_count EQUAL 25)
    message(FATAL_ERROR "reader_library.h lists ${_briskolt_count} operations, not 25")
endif()

_briskolt_entry_names(${_briskolt_dir}/optional_exports.h BRISKOLT_OPTIONAL_EXPORT_NAMES)
