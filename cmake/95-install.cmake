# `cmake --install`: the program, its modules where the program looks for them, the manual page,
# the demo show (with UNISHELL.DLL on its drive I:), and what a desktop needs to offer the
# program: a menu entry, its icon, and the file type of show archives (*.fsz).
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
set(FLIPSHOW_DEMO_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/flipshow/demo)
install(DIRECTORY ${FLIPSHOW_DEMO_DRIVES}/ DESTINATION ${FLIPSHOW_DEMO_INSTALL_DIR}
        REGEX "${FLIPSHOW_DEMO_STATE_REGEX}" EXCLUDE)
file(RELATIVE_PATH demo_from_bin ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${FLIPSHOW_DEMO_INSTALL_DIR})
file(RELATIVE_PATH demo_beside_program ${CMAKE_BINARY_DIR} ${FLIPSHOW_DEMO_DRIVES})
target_compile_definitions(flipshow_show PRIVATE FLIPSHOW_DEMO_FROM_BIN="${demo_from_bin}"
                           FLIPSHOW_DEMO_BESIDE_PROGRAM="${demo_beside_program}")

# The menu entry opens the program on a show archive (or plays the demo), under the icon that
# app_icon_gen draws; the file type gives *.fsz its name and the program.
install(FILES ${CMAKE_SOURCE_DIR}/data/flipshow.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/flipshow.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
if(NOT CMAKE_CROSSCOMPILING)
  set(FLIPSHOW_ICON_SIZES 48 128 256)
  set(icon_dir ${CMAKE_BINARY_DIR}/icons)
  set(icon_files "")
  foreach(size ${FLIPSHOW_ICON_SIZES})
    list(APPEND icon_files ${icon_dir}/${size}x${size}/flipshow.png)
  endforeach()
  add_executable(app_icon_gen ${CMAKE_SOURCE_DIR}/tools/app_icon_gen.cpp)
  target_link_libraries(app_icon_gen PRIVATE flipshow_frontend)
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

# The install test installs this build into a folder of its own.
function(flipshow_install_tests)
  if(TARGET test_e2e)
    target_compile_definitions(test_e2e PRIVATE FLIPSHOW_BUILD_DIR="${CMAKE_BINARY_DIR}"
                               FLIPSHOW_CMAKE="${CMAKE_COMMAND}")
  endif()
endfunction()
cmake_language(DEFER CALL flipshow_install_tests)
