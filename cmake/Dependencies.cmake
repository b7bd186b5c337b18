# Debian packages the build uses (scripts/install-deps installs them).
find_package(PkgConfig REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(GIF REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
# Desktop entries and mimeapps.list are read with GLib's key-file parser, as the desktop reads them.
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
# SHA-256 fingerprints of image pages (vellorin-cli info --json).
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
find_library(JBIG_LIBRARY NAMES jbig REQUIRED)
find_path(JBIG_INCLUDE_DIR NAMES jbig.h REQUIRED)
add_library(jbig::jbig UNKNOWN IMPORTED)
set_target_properties(jbig::jbig PROPERTIES IMPORTED_LOCATION ${JBIG_LIBRARY}
                      INTERFACE_INCLUDE_DIRECTORIES ${JBIG_INCLUDE_DIR})
