# Install rules and the Debian package: the program in bin/, its manual page
# in share/man/man1/ (gzipped, as Debian packages carry them), the copyright
# file and the changelog in share/doc/quelt/, and a CPack DEB generator for
# `make package`.
include(GNUInstallDirs)

# Directories the install creates get 0755 whatever the umask, so every
# build gives the same package and the modes Debian expects.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS quelt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package) also drops the compilers' .comment and
# .note sections, as Debian's own packaging tools do.
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quelt\"
        RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"strip of bin/quelt failed\")
      endif()
    endif()")
endif()

# The page is compressed at build time; -n keeps the name and time stamp out
# of the gzip header, so the same page gives the same bytes.
set(QUELT_MANPAGE ${CMAKE_CURRENT_SOURCE_DIR}/doc/quelt.1)
find_program(QUELT_GZIP gzip)
# quelt_gzip(FILE NAME VAR): VAR names what to install for FILE, NAME.gz
# made with gzip -9n (no name, no time: the same bytes every build), or FILE
# itself without gzip.
function(quelt_gzip file name var)
  if(NOT QUELT_GZIP)
    set(${var} ${file} PARENT_SCOPE)
    return()
  endif()
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${QUELT_GZIP} ${file} ${compressed}
    DEPENDS ${file}
    COMMENT "Compressing ${name}"
    VERBATIM)
  add_custom_target(quelt_${name}_gz ALL DEPENDS ${compressed})
  set(${var} ${compressed} PARENT_SCOPE)
endfunction()

quelt_gzip(${QUELT_MANPAGE} quelt.1 QUELT_MANPAGE_INSTALLED)
install(FILES ${QUELT_MANPAGE_INSTALLED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The changelog (Debian changelog format: for a native package it is both
# the upstream and the Debian one) goes in as changelog.gz, compressed the
# same way.
quelt_gzip(${CMAKE_CURRENT_SOURCE_DIR}/doc/changelog changelog QUELT_CHANGELOG_INSTALLED)
install(FILES ${QUELT_CHANGELOG_INSTALLED} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The copyright file in Debian's machine-readable format, its licence text
# taken from LICENSE (everything after the copyright line), one blank
# indented, empty lines as " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE QUELT_LICENSE_LINES)
set(QUELT_LICENSE_TEXT "")
set(QUELT_COPYRIGHT_HOLDER "")
foreach(line IN LISTS QUELT_LICENSE_LINES)
  if(QUELT_COPYRIGHT_HOLDER STREQUAL "")
    if(line MATCHES "^Copyright \\(c\\) (.+)$")
      set(QUELT_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
    endif()
  elseif(line STREQUAL "")
    string(APPEND QUELT_LICENSE_TEXT "\n .")
  else()
    string(APPEND QUELT_LICENSE_TEXT "\n ${line}")
  endif()
endforeach()
if(QUELT_COPYRIGHT_HOLDER STREQUAL "")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) ...'")
endif()
string(REGEX REPLACE "^\n \\." "" QUELT_LICENSE_TEXT "${QUELT_LICENSE_TEXT}")
set(QUELT_COPYRIGHT_FILE ${CMAKE_CURRENT_BINARY_DIR}/copyright)
file(CONFIGURE OUTPUT ${QUELT_COPYRIGHT_FILE} @ONLY CONTENT [[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @PROJECT_NAME@
Upstream-Contact: QUELT developers <quelt@example.invalid>

Files: *
Copyright: @QUELT_COPYRIGHT_HOLDER@
License: Expat@QUELT_LICENSE_TEXT@
]])
install(FILES ${QUELT_COPYRIGHT_FILE} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quelt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "QUELT developers <quelt@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set-up utility for the KORVANE start-up file")
# Lines of the long description, wrapped as dpkg shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "QUELT creates or revises KORVANE.INI, the start-up file from which the"
  "KORVANE database product learns the screen attribute of eight screen"
  "elements for three kinds of display, and the edit mode of its command"
  "window. It is a full-screen terminal program that works on the current"
  "directory.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "QUELT developers <quelt@example.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES TRUE)
# The package installs under /usr, whatever CMAKE_INSTALL_PREFIX says.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# dpkg-shlibdeps (dpkg-dev) reads the libraries the binary really links;
# without it the package names the ones the build links today.
find_program(QUELT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUELT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libncursesw6, libtinfo6")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR QUELT_SANITIZE)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libstdc++6, libgcc-s1")
  endif()
endif()

# Reproducible packages: CPack stamps every member of the .deb with
# SOURCE_DATE_EPOCH; when it is not set, the date of the last commit is
# used, or outside a git checkout the date of the changelog's latest entry.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/QueltCPackOptions.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} @ONLY CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "@CMAKE_CURRENT_SOURCE_DIR@" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    execute_process(COMMAND dpkg-parsechangelog -l "@QUELT_CHANGELOG@" -S Timestamp
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  endif()
  if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  else()
    message(WARNING "SOURCE_DATE_EPOCH unset and not found: the package carries today's time stamps")
  endif()
endif()
]])

include(CPack)
