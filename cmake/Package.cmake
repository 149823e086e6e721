# The Debian package, made by scripts/package.sh (cpack in a build folder).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lekerdez)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SQL query window for a Firebird database")
set(CPACK_PACKAGE_DESCRIPTION
    "A small desktop tool with a Hungarian interface for putting SQL statements to\n"
    "one Firebird database and reading the rows that come back: an SQL editor,\n"
    "a grid with a navigator, and an event log of the statements that ran.\n"
    "It opens a database file directly with Firebird's embedded engine, or talks\n"
    "to a Firebird server.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "lekerdez maintainers <maintainers@lekerdez.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the program links come from dpkg-shlibdeps. The client
# library is loaded at run time, so it is not among them, and it opens a
# database file only with the embedded engine beside it. Qt's own texts (the
# text boxes' context menu, a box's buttons) are read from Qt's translations
# in the session's language.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The engine is the one of the Firebird series the program was built for
# (firebird3.0-server-core on Debian 12, firebird4.0-server-core on 13).
get_filename_component(LEKERDEZ_FIREBIRD_SERIES "${LEKERDEZ_FIREBIRD_ROOT}" NAME)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libfbclient2, firebird${LEKERDEZ_FIREBIRD_SERIES}-server-core, qt6-translations-l10n")

include(CPack)
