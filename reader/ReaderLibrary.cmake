# SPDX-License-Identifier: Apache-2.0
# What every reader library of this project shares: the list of the 25
# operations, read from the one list in reader_library.h, and
# add_reader_library(), which builds a libbriskolt.so.1 exporting exactly them.

set(BRISKOLT_INTERFACE_HEADER ${CMAKE_CURRENT_LIST_DIR}/reader_library.h)
set(BRISKOLT_CHECK_EXPORTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ReaderOperations.cmake)

# The linker's version script: the 25 operations global, everything else local.
set(BRISKOLT_EXPORTS_MAP ${CMAKE_BINARY_DIR}/reader/briskolt_exports.map)
list(JOIN BRISKOLT_OPERATION_NAMES "; " _briskolt_globals)
file(CONFIGURE OUTPUT ${BRISKOLT_EXPORTS_MAP}
     CONTENT "{\n  global:\n    ${_briskolt_globals};\n  local: *;\n};\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BRISKOLT_INTERFACE_HEADER})

# add_reader_library(<target> OUTPUT_DIRECTORY <dir> [VERSION <x.y.z>] SOURCES <files>...)
# A shared library named libbriskolt.so.1 in <dir>, exporting the 25
# operations and nothing else, and a test that checks it does.
function(add_reader_library target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_DIRECTORY;VERSION" "SOURCES")
    if(NOT arg_VERSION)
        set(arg_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
    endif()
    add_library(${target} SHARED ${arg_SOURCES})
    target_compile_definitions(${target} PRIVATE BRISKOLT_BUILDING_LIBRARY)
    target_link_libraries(${target} PUBLIC telvorin_reader_api)
    target_link_options(${target} PRIVATE "-Wl,--version-script=${BRISKOLT_EXPORTS_MAP}")
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME briskolt
        VERSION ${arg_VERSION}
        SOVERSION 1
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS ${BRISKOLT_EXPORTS_MAP}
        LIBRARY_OUTPUT_DIRECTORY ${arg_OUTPUT_DIRECTORY})
    if(TELVORIN_BUILD_TESTS)
        add_test(NAME reader.exports.${target}
                 COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:${target}>
                         -P ${BRISKOLT_CHECK_EXPORTS_SCRIPT})
    endif()
endfunction()

# reader_library_package(<prefix> <pkg-config module> <library>)
# The pkg-config package a reader library is built over, as the imported
# target PkgConfig::<prefix>. Required, unless TELVORIN_OPTIONAL_READERS is
# on: then, with the package missing, one line says <library> is not built
# and the macro returns from the calling CMakeLists.txt (a macro's return()
# is its caller's).
find_package(PkgConfig REQUIRED)
macro(reader_library_package prefix module library)
    if(TELVORIN_OPTIONAL_READERS)
        pkg_check_modules(${prefix} IMPORTED_TARGET ${module})
        if(NOT ${prefix}_FOUND)
            message(STATUS "${module} not installed: the ${library} reader library is not built")
            return()
        endif()
    else()
        pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${module})
    endif()
endmacro()
