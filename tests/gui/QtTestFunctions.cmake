# SPDX-License-Identifier: Apache-2.0
# qt_test_functions(<target> PREFIX <prefix>
#                   [ENVIRONMENT <var=value>...] [ENVIRONMENT_MODIFICATION <op>...]
#                   [FUNCTION_ENVIRONMENT_MODIFICATION <function> <op>]...)
#
# Registers each test function of a Qt Test binary as a test of its own,
# <prefix><function>, run in its own process. The functions are read from the
# binary itself (its -functions option) each time ctest starts, as
# gtest_discover_tests does in PRE_TEST mode, so that no slot is left out. A
# function named in FUNCTION_ENVIRONMENT_MODIFICATION gets that one operation
# in place of ENVIRONMENT_MODIFICATION.
set(QT_TEST_FUNCTIONS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/qt_test_functions_add.cmake")

function(qt_test_functions target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX"
                          "ENVIRONMENT;ENVIRONMENT_MODIFICATION;FUNCTION_ENVIRONMENT_MODIFICATION")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_functions.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(QT_TEST_CMAKE [==[${CMAKE_COMMAND}]==])
set(QT_TEST_BINARY [==[$<TARGET_FILE:${target}>]==])
set(QT_TEST_PREFIX [==[${arg_PREFIX}]==])
set(QT_TEST_ENVIRONMENT [==[${arg_ENVIRONMENT}]==])
set(QT_TEST_ENVIRONMENT_MODIFICATION [==[${arg_ENVIRONMENT_MODIFICATION}]==])
set(QT_TEST_FUNCTION_ENVIRONMENT_MODIFICATION [==[${arg_FUNCTION_ENVIRONMENT_MODIFICATION}]==])
include([==[${QT_TEST_FUNCTIONS_SCRIPT}]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
