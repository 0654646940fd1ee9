# SPDX-License-Identifier: Apache-2.0
# Run by ctest through the include file that qt_test_functions() writes: asks
# the Qt Test binary for its test functions and adds one test for each. When
# the binary is missing or cannot list its functions, one failing test says so.
set(prefix "${QT_TEST_PREFIX}")
if(NOT EXISTS "${QT_TEST_BINARY}")
    add_test("${prefix}NOT_BUILT" "${QT_TEST_CMAKE}" -E echo "not built: ${QT_TEST_BINARY}")
    set_tests_properties("${prefix}NOT_BUILT" PROPERTIES WILL_FAIL TRUE)
    return()
endif()

# Listing the functions needs neither a display nor the leak report of a
# sanitizer build.
execute_process(
    COMMAND "${QT_TEST_CMAKE}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            "${QT_TEST_BINARY}" -functions
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listing}")
if(NOT result EQUAL 0 OR NOT functions)
    add_test("${prefix}LISTING_FAILED" "${QT_TEST_CMAKE}" -E echo
             "${QT_TEST_BINARY} -functions: ${result} ${errors}")
    set_tests_properties("${prefix}LISTING_FAILED" PROPERTIES WILL_FAIL TRUE)
    return()
endif()

foreach(function IN LISTS functions)
    string(REPLACE "()" "" function "${function}")
    set(modification "${QT_TEST_ENVIRONMENT_MODIFICATION}")
    list(FIND QT_TEST_FUNCTION_ENVIRONMENT_MODIFICATION "${function}" at)
    if(at GREATER_EQUAL 0)
        math(EXPR at "${at} + 1")
        list(GET QT_TEST_FUNCTION_ENVIRONMENT_MODIFICATION ${at} modification)
    endif()
    add_test("${prefix}${function}" "${QT_TEST_BINARY}" "${function}")
    set_tests_properties("${prefix}${function}" PROPERTIES
        ENVIRONMENT "${QT_TEST_ENVIRONMENT}" ENVIRONMENT_MODIFICATION "${modification}")
endforeach()
