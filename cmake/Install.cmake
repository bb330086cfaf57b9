# What `cmake --install` puts in place, and the .deb CPack makes of it
# (`cpack -G DEB` in the build folder):
#   bin/vexwin, bin/vexdemo
#   share/man/man6/vexwin.6.gz, vexdemo.6.gz      written by hand in docs/man
#   share/applications/vexwin.desktop, vexdemo.desktop
#   share/icons/hicolor/{48x48,128x128,256x256}/apps/vexa.png
#                                                  the emblem, by the picture tool
#   share/vexa/lum.dat, README.md                  the sample data
#   libexec/vexa/vexwin-start                      what the finder's desktop entry
#                                                  runs: vexwin in the user's own
#                                                  vexa/ data folder, made with a
#                                                  copy of the sample
#   share/doc/vexa/changelog.gz
include(GNUInstallDirs)

install(TARGETS vexwin vexdemo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and the changelog go in compressed, as Debian has them; -n keeps
# the date out, so the same sources give the same bytes.
set(vexa_compressed ${CMAKE_BINARY_DIR}/compressed)
set(vexa_compressed_files)
foreach(source IN ITEMS docs/man/vexwin.6 docs/man/vexdemo.6 docs/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${vexa_compressed}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vexa_compressed}
    COMMAND sh -c "gzip -9nc '${PROJECT_SOURCE_DIR}/${source}' > '${vexa_compressed}/${name}.gz'"
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND vexa_compressed_files ${vexa_compressed}/${name}.gz)
endforeach()
add_custom_target(vexa_compressed_docs ALL DEPENDS ${vexa_compressed_files})
install(FILES ${vexa_compressed}/vexwin.6.gz ${vexa_compressed}/vexdemo.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${vexa_compressed}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The finder's entry runs the launcher, which starts vexwin in the user's own data
# folder (never in the installed one, which is not the user's to write in). Both
# name installed paths, known only as the install runs (cmake --install --prefix;
# /usr for the package).
install(FILES data/desktop/vexdemo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(CODE "
  set(vexa_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(vexa_launcher \"\${vexa_prefix}/${CMAKE_INSTALL_LIBEXECDIR}/vexa/vexwin-start\")
  foreach(vexa_file IN ITEMS
          \"applications/vexwin.desktop;\${vexa_prefix}/${CMAKE_INSTALL_DATADIR}/applications\"
          \"vexwin-start;\${vexa_prefix}/${CMAKE_INSTALL_LIBEXECDIR}/vexa\")
    list(GET vexa_file 0 vexa_name)
    list(GET vexa_file 1 vexa_folder)
    get_filename_component(vexa_source \"\${vexa_name}\" NAME)
    file(READ \"${PROJECT_SOURCE_DIR}/data/desktop/\${vexa_source}\" vexa_text)
    string(REPLACE \"@VEXA_LAUNCHER@\" \"\${vexa_launcher}\" vexa_text \"\${vexa_text}\")
    string(REPLACE \"@VEXA_PROGRAM@\" \"\${vexa_prefix}/${CMAKE_INSTALL_BINDIR}/vexwin\" vexa_text \"\${vexa_text}\")
    string(REPLACE \"@VEXA_SAMPLE@\" \"\${vexa_prefix}/${CMAKE_INSTALL_DATADIR}/vexa/lum.dat\" vexa_text \"\${vexa_text}\")
    set(vexa_written \"\$ENV{DESTDIR}\${vexa_folder}/\${vexa_source}\")
    message(STATUS \"Installing: \${vexa_written}\")
    file(WRITE \"\${vexa_written}\" \"\${vexa_text}\")
  endforeach()
  file(CHMOD \"\$ENV{DESTDIR}\${vexa_launcher}\" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)")
install(FILES data/lum.dat data/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/vexa)

# The icon: the emblem drawn by the picture tool at each size.
set(vexa_icon_sizes 48 128 256)
set(vexa_icons)
foreach(size IN LISTS vexa_icon_sizes)
  list(APPEND vexa_icons ${CMAKE_BINARY_DIR}/icons/vexa-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${vexa_icons}
  COMMAND vexa_assetpictures --icons ${CMAKE_BINARY_DIR}/icons ${vexa_icon_sizes}
  DEPENDS vexa_assetpictures
  COMMENT "Drawing the icon"
  VERBATIM)
add_custom_target(vexa_icons ALL DEPENDS ${vexa_icons})
foreach(size IN LISTS vexa_icon_sizes)
  install(FILES ${CMAKE_BINARY_DIR}/icons/vexa-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vexa.png)
endforeach()

# The Debian package. SDL is loaded only when a window is asked for, so nothing
# links it and dpkg-shlibdeps cannot see it: its runtime package is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vexa maintainers <maintainers@vexa.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "exchange finder and window kit demonstration")
# The synopsis is the summary; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "vexwin looks up telephone exchange records by switch name, prefix or city\n\
in a plain text file, drawn on an emulated 640x480, 16-colour screen with\n\
its own window kit; vexdemo is a self-running demonstration of that kit.\n\
Both run in a window or headless, and record GIFs of what they show.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": that section holds programs in /usr/games, and the finder is no game.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.18)")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)  # the install runs with its real prefix, staged by DESTDIR
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
