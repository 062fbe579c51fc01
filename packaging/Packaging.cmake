# Installation layout and the Debian package (scripts/package.sh runs cpack on the build tree).
#
#   /usr/lib/cruorix/cruorix, cruorix-admin     the programs (CRUORIX.INI is looked up beside them)
#   /usr/lib/cruorix/CRUORIX.INI                -> /etc/cruorix/CRUORIX.INI (the sample, a conffile)
#   /usr/bin/cruorix, cruorix-admin             -> ../lib/cruorix/...
#   /usr/share/cruorix/templates, schema        report templates, schema scripts
#   /usr/share/applications, icons, man/man1    desktop entry, icon, cruorix-admin(1)
set(PKG_SRC ${CMAKE_SOURCE_DIR}/packaging)
set(PKG_BIN ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${PKG_BIN})

install(TARGETS cruorix cruorix-admin RUNTIME DESTINATION lib/cruorix)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/templates/ DESTINATION share/cruorix/templates FILES_MATCHING PATTERN "*.rtm")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/schema/ DESTINATION share/cruorix/schema FILES_MATCHING PATTERN "*.sql")
install(FILES ${CMAKE_SOURCE_DIR}/docs/install-server.md DESTINATION share/doc/cruorix)
install(FILES ${PKG_SRC}/cruorix.desktop DESTINATION share/applications)
install(FILES ${PKG_SRC}/cruorix.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PKG_SRC}/CRUORIX.INI DESTINATION /etc/cruorix
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# relative links, so that a package unpacked under another root still finds its files
foreach(prog cruorix cruorix-admin)
  file(CREATE_LINK ../lib/cruorix/${prog} ${PKG_BIN}/${prog} SYMBOLIC)
  install(FILES ${PKG_BIN}/${prog} DESTINATION bin)
endforeach()
file(MAKE_DIRECTORY ${PKG_BIN}/ini)
file(CREATE_LINK ../../../etc/cruorix/CRUORIX.INI ${PKG_BIN}/ini/CRUORIX.INI SYMBOLIC)
install(FILES ${PKG_BIN}/ini/CRUORIX.INI DESTINATION lib/cruorix)

# the manual page, compressed without a time stamp
add_custom_command(OUTPUT ${PKG_BIN}/cruorix-admin.1.gz
                   COMMAND gzip -9 -n -c ${PKG_SRC}/cruorix-admin.1 > ${PKG_BIN}/cruorix-admin.1.gz
                   DEPENDS ${PKG_SRC}/cruorix-admin.1 VERBATIM)
add_custom_target(cruorix_manpage ALL DEPENDS ${PKG_BIN}/cruorix-admin.1.gz)
install(FILES ${PKG_BIN}/cruorix-admin.1.gz DESTINATION share/man/man1)

file(WRITE ${PKG_BIN}/conffiles "/etc/cruorix/CRUORIX.INI\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cruorix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Cruorix maintainers <cruorix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "blood bank and transfusion service program")
set(CPACK_PACKAGE_DESCRIPTION "Cruorix follows each donation of a hospital blood bank from the donor's reception
through screening, collection, the laboratories, fractionation, release, stock and
transfusion. Several workstations share one Firebird database (see cruorix-admin server-setup).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# the libraries the programs link (Qt, fbclient, zint, libsodium, libxlsxwriter) come from dpkg-shlibdeps;
# what is loaded at run time is named here: the embedded engine, the fonts of the templates, Qt's
# Portuguese texts and its CUPS printing plugin
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, libcups2, fonts-dejavu-core, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "firebird3.0-utils, cups-client")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firebird3.0-server, cups, printer-driver-cups-pdf")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PKG_BIN}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
