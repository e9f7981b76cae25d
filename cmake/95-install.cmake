# `cmake --install`: the program, its modules where the program looks for them, the manual page,
# the demo show (with UNISHELL.DLL on its drive I:), the web player's site when it was built
# (FLIPSHOW_WEB_SITE), and what a desktop needs to offer the program: a menu entry, its icon,
# the file types of show archives (*.fsz) and MGB pictures, and their thumbnailer.
# `cpack -G DEB` in the build folder (./build.sh deb) makes the Debian package of all of it.
include(GNUInstallDirs)
install(TARGETS flipshow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(module flipshow_desktop flipshow_convert_module)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION ${FLIPSHOW_MODULE_DIR})
  endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/doc/flipshow.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The demo show as the build assembled it, never with a state file (nor the temporary files the
# player writes beside one): a fresh copy starts at the first show of its list. `flipshow
# --demo` finds it relative to the program, installed or in the build folder.
install(DIRECTORY ${FLIPSHOW_DEMO_DRIVES}/ DESTINATION ${FLIPSHOW_DEMO_INSTALL_DIR}
        REGEX "${FLIPSHOW_DEMO_STATE_REGEX}" EXCLUDE)

# The menu entry opens the program on a show archive (or plays the demo), under the icon that
# app_icon_gen draws; the file type gives *.fsz its name and the program.
install(FILES ${CMAKE_SOURCE_DIR}/data/flipshow.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/flipshow.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${CMAKE_SOURCE_DIR}/data/flipshow.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)

# The web player's static site, where `flipshow publish` finds it beside the program. It is
# built by Emscripten in a build of its own (./build.sh web, or the browser test's build/web).
set(FLIPSHOW_WEB_SITE ${CMAKE_BINARY_DIR}/web/site CACHE PATH "The web player's built site, installed when it is there")
install(DIRECTORY ${FLIPSHOW_WEB_SITE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/flipshow/web OPTIONAL
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        PATTERN "share-test.zip" EXCLUDE)
if(NOT CMAKE_CROSSCOMPILING)
  set(FLIPSHOW_ICON_SIZES 48 128 256)
  set(icon_dir ${CMAKE_BINARY_DIR}/icons)
  set(icon_files "")
  foreach(size ${FLIPSHOW_ICON_SIZES})
    list(APPEND icon_files ${icon_dir}/${size}x${size}/flipshow.png)
  endforeach()
  add_executable(app_icon_gen ${CMAKE_SOURCE_DIR}/generators/app_icon_gen.cpp)
  target_link_libraries(app_icon_gen PRIVATE flipshow_png_writer)
  add_custom_command(
    OUTPUT ${icon_files}
    COMMAND app_icon_gen ${icon_dir} ${FLIPSHOW_ICON_SIZES}
    DEPENDS app_icon_gen
    COMMENT "Drawing the program's icon"
    VERBATIM)
  add_custom_target(app_icon ALL DEPENDS ${icon_files})
  foreach(size ${FLIPSHOW_ICON_SIZES})
    install(FILES ${icon_dir}/${size}x${size}/flipshow.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

# The Debian package. Its dependencies are those dpkg-shlibdeps finds in the program and its
# modules, and, stated here, the libraries they open at run time: libarchive (show archives),
# SDL (the window module, which the program loads only for a window), libpng (the first PNG
# a run writes) and zlib (the first zip a run writes).
set(CPACK_PACKAGE_NAME flipshow)
set(CPACK_PACKAGE_VENDOR "FLIPSHOW developers")
set(CPACK_PACKAGE_CONTACT "FLIPSHOW developers <flipshow-developers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player of picture scripts for a 640 x 240 four-gray screen")
set(CPACK_PACKAGE_DESCRIPTION "FLIPSHOW plays picture shows made for a pocket computer's
640 x 240 screen of four gray levels, in a window or headless, and makes,
checks, converts, packs and publishes them. It comes with a demo show, a web
player for static web sites, and previews of shows and MGB pictures for
file managers.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The libraries the program loads only when a run needs them, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13 | libarchive13t64, libsdl2-2.0-0, libpng16-16 | libpng16-16t64, zlib1g")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://flipshow.invalid/")
# What Debian asks of every package, done in the package's staging folder: the manual page
# compressed, the copyright and a compressed changelog (cmake/deb-tidy.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/deb-tidy.cmake)
include(CPack)
