# SPDX-License-Identifier: Apache-2.0
# Run at install, after the binaries are installed (and stripped, when CPack
# strips): removes the .comment section, the compilers' version strings,
# from every ELF file this project installs: bin/telvorin* and the private
# folder. strip keeps it; a Debian package has no use for it (lintian:
# binary-has-unneeded-section). Only our own files: an install into a
# prefix that holds other programs leaves theirs alone.
# TELVORIN_OBJCOPY: the objcopy to use; TELVORIN_PRIVATE_DIR: the private
# folder, relative to the prefix.
if(NOT TELVORIN_OBJCOPY)
    message(FATAL_ERROR "no objcopy: the binaries keep their .comment section")
endif()
set(telvorin_prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(GLOB_RECURSE telvorin_installed LIST_DIRECTORIES false
     "${telvorin_prefix}/bin/telvorin*" "${telvorin_prefix}/${TELVORIN_PRIVATE_DIR}/*")
foreach(file IN LISTS telvorin_installed)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    execute_process(COMMAND "${TELVORIN_OBJCOPY}" --remove-section=.comment "${file}"
                    RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
        message(FATAL_ERROR "cannot remove the .comment section of ${file}: ${why}")
    endif()
endforeach()
