# SPDX-License-Identifier: Apache-2.0
# The package's version is package/changelog's newest entry: the program's
# own version (the one the About box shows) and a Debian revision per package
# release. Sets TELVORIN_PACKAGE_REVISION and TELVORIN_PACKAGE_VERSION.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog telvorin_newest_entry LIMIT_COUNT 1)
if(NOT telvorin_newest_entry MATCHES "^telvorin \\(([0-9.]+)-([0-9]+)\\) ")
    message(FATAL_ERROR "package/changelog: the newest entry is not 'telvorin (VERSION-REVISION) ...': "
                        "${telvorin_newest_entry}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "package/changelog: version ${CMAKE_MATCH_1} is not the project's ${PROJECT_VERSION}")
endif()
set(TELVORIN_PACKAGE_REVISION ${CMAKE_MATCH_2})
set(TELVORIN_PACKAGE_VERSION ${PROJECT_VERSION}-${TELVORIN_PACKAGE_REVISION})
