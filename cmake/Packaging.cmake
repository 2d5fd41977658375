# Install rules and the Debian package: the program in bin/, its manual page
# in share/man/man1/ (gzipped, as Debian packages carry them), and a CPack
# DEB generator for `make package`.
include(GNUInstallDirs)

install(TARGETS quelt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The page is compressed at build time; -n keeps the name and time stamp out
# of the gzip header, so the same page gives the same bytes.
set(QUELT_MANPAGE ${CMAKE_CURRENT_SOURCE_DIR}/doc/quelt.1)
find_program(QUELT_GZIP gzip)
if(QUELT_GZIP)
  set(QUELT_MANPAGE_INSTALLED ${CMAKE_CURRENT_BINARY_DIR}/quelt.1.gz)
  add_custom_command(
    OUTPUT ${QUELT_MANPAGE_INSTALLED}
    COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${QUELT_GZIP} ${QUELT_MANPAGE} ${QUELT_MANPAGE_INSTALLED}
    DEPENDS ${QUELT_MANPAGE}
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(quelt_manpage ALL DEPENDS ${QUELT_MANPAGE_INSTALLED})
else()
  set(QUELT_MANPAGE_INSTALLED ${QUELT_MANPAGE})
endif()
install(FILES ${QUELT_MANPAGE_INSTALLED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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

include(CPack)
