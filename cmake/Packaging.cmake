# Install rules and the Debian package: the program in bin/, its manual page
# in share/man/man1/ (gzipped, as Debian packages carry them), the copyright
# file and the changelog in share/doc/quelt/, and a CPack DEB generator for
# `make package`.
include(GNUInstallDirs)

# Directories the install creates get 0755 whatever the umask, so every
# build gives the same package and the modes Debian expects.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The install, and so cpack, takes what the build made and builds nothing:
# a package or an install made while tests run does not relink the program
# under them. `make install` and `make package` build first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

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
set(QUELT_CHANGELOG ${CMAKE_CURRENT_SOURCE_DIR}/doc/changelog)
quelt_gzip(${QUELT_CHANGELOG} changelog QUELT_CHANGELOG_INSTALLED)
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
# The completion is loaded by bash-completion; the Ansible module runs under Ansible.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ansible-core | ansible")
set(CPACK_STRIP_FILES TRUE)
# The package installs under /usr, whatever CMAKE_INSTALL_PREFIX says.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# The dependencies, with their versions, are those dpkg-shlibdeps
# (dpkg-dev) reads from the program; CPack finds the program with file(1).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Run by cpack before it packs. Without dpkg-shlibdeps CPack would write a
# package without versioned dependencies, so cpack stops instead and names
# the command that installs the tools.
#
# Reproducible packages: CPack stamps every member of the .deb with
# SOURCE_DATE_EPOCH; when it is not set, the date of the last commit of the
# source tree is used, or in a tree that is not a git checkout (an unpacked
# release, or one inside another checkout that does not track it) the date
# of the changelog's latest entry.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/QueltCPackOptions.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} @ONLY CONTENT [[
foreach(tool dpkg-shlibdeps dpkg-parsechangelog file)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message(FATAL_ERROR "${tool} is not installed: the package takes its dependencies and its date from dpkg-dev and file. "
      "Run:  bash @CMAKE_CURRENT_SOURCE_DIR@/scripts/install-deps.sh package")
  endif()
endforeach()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "@CMAKE_CURRENT_SOURCE_DIR@" log -1 --format=%ct -- .
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    execute_process(COMMAND dpkg-parsechangelog -l "@QUELT_CHANGELOG@" -S Timestamp
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  endif()
  if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  else()
    message(FATAL_ERROR "no date for the package: no commit, and no date in @QUELT_CHANGELOG@")
  endif()
endif()
]])

include(CPack)
