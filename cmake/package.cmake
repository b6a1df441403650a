# The Debian package (cpack -G DEB, or the target `package`): lumobabox, installed
# under /usr with the layout of install.cmake.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumobabox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lumoba")
set(CPACK_PACKAGE_CONTACT "LumobaBox developers <lumobabox@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop browser for browser games")
set(CPACK_PACKAGE_DESCRIPTION "LumobaBox plays browser games in tabs, each page in a process \
of its own, with stored game accounts, a speed gear and screenshot tools.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://lumoba.invalid/")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# The package carries no debugging information.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/strip_debug_info.cmake)

# The libraries' packages are found by dpkg-shlibdeps (dpkg-dev) when it is
# there; otherwise they are the runtime packages of the development packages the
# build uses (Debian 12 names).
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libgtk-3-0, libwebkit2gtk-4.1-0, libjavascriptcoregtk-4.1-0, \
libglib2.0-0, libsoup-3.0-0, libcairo2, libpango-1.0-0, libpangocairo-1.0-0, \
libgdk-pixbuf-2.0-0, libpocofoundation80, libpocodata80, libpocodatasqlite80, libjsoncpp25, \
libcurl4, libssl3, libsqlite3-0, libx11-6, libxtst6")
endif()
include(CPack)
