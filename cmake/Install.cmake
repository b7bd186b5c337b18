# Installing Vellorin in the standard places, and the Debian package (`make package`).
#   bin/                          vellorin, vellorin-cli
#   lib/vellorin/                 libRaZaruv, libZaRedir (private; the programs find them by RUNPATH)
#   share/applications, mime, metainfo, icons/hicolor, thumbnailers, man/man1, bash-completion,
#   doc/vellorin                  the desktop entry, file types, application icon, manual pages,
#                                 completion and the user guide
include(GNUInstallDirs)

set(VELLORIN_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/vellorin)
set(VELLORIN_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/vellorin)
set(_data ${PROJECT_SOURCE_DIR}/data)

set_target_properties(RaZaruv ZaRedir PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                      INSTALL_RPATH "$ORIGIN")
install(TARGETS RaZaruv ZaRedir LIBRARY DESTINATION ${VELLORIN_PRIVATE_LIBDIR} NAMELINK_SKIP)

set(_programs vellorin-cli)
if(TARGET vellorin)
  list(APPEND _programs vellorin)
endif()
set_target_properties(${_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/../${VELLORIN_PRIVATE_LIBDIR}")
install(TARGETS ${_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The application icon: PNG sizes drawn from the SVG at build time.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(VELLORIN_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(_icon_pngs "")
foreach(_size 16 22 24 32 48 64 128 256)
  set(_png ${VELLORIN_ICON_DIR}/hicolor/${_size}x${_size}/apps/vellorin.png)
  add_custom_command(OUTPUT ${_png}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${VELLORIN_ICON_DIR}/hicolor/${_size}x${_size}/apps
                     COMMAND ${RSVG_CONVERT} -w ${_size} -h ${_size} -o ${_png} ${_data}/icons/vellorin.svg
                     DEPENDS ${_data}/icons/vellorin.svg VERBATIM)
  list(APPEND _icon_pngs ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
set(_svg ${VELLORIN_ICON_DIR}/hicolor/scalable/apps/vellorin.svg)
add_custom_command(OUTPUT ${_svg} COMMAND ${CMAKE_COMMAND} -E copy ${_data}/icons/vellorin.svg ${_svg}
                   DEPENDS ${_data}/icons/vellorin.svg VERBATIM)
install(FILES ${_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages, compressed as Debian keeps them (-n: no time stamp, so builds are reproducible).
set(_man_gz "")
foreach(_page vellorin vellorin-cli)
  set(_gz ${CMAKE_BINARY_DIR}/man/${_page}.1.gz)
  add_custom_command(OUTPUT ${_gz}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${_data}/man/${_page}.1 ${_gz}
                     DEPENDS ${_data}/man/${_page}.1 VERBATIM)
  list(APPEND _man_gz ${_gz})
  install(FILES ${_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(_changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${_changelog}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
                   COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${_data}/changelog ${_changelog}
                   DEPENDS ${_data}/changelog VERBATIM)
add_custom_target(vellorin_data ALL DEPENDS ${_icon_pngs} ${_svg} ${_man_gz} ${_changelog})

install(FILES ${_data}/vellorin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_data}/vellorin-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME vellorin.xml)
install(FILES ${_data}/org.vellorin.Vellorin.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_data}/vellorin.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
install(FILES ${_data}/completion/vellorin-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${VELLORIN_DOCDIR})
install(FILES ${_data}/copyright ${_changelog} DESTINATION ${VELLORIN_DOCDIR})

# The Debian package. Its library dependencies are found by dpkg-shlibdeps; the menu, MIME and
# icon caches are refreshed by the triggers that Debian's own packages already hold.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Vellorin developers <support@vellorin.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "icon-library manager")
set(CPACK_PACKAGE_DESCRIPTION
    "Vellorin keeps icons in icon libraries (.icl files) and gathers them\n"
    "from icon and cursor files, other libraries, program files, folder\n"
    "trees and images in 24 formats. It shows them in a grid, renames,\n"
    "deletes and deduplicates them, exports them as ICO, BMP, JPEG or PNG\n"
    "files and publishes them as web pages. The vellorin-cli command does\n"
    "the same work in batch.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vellorin.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Where dpkg-shlibdeps finds the programs' own libraries, so that it does not look for a package
# that provides them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
