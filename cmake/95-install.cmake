# `cmake --install`: the program, the desktop module where the program looks for it, and the
# manual page.
include(GNUInstallDirs)
install(TARGETS flipshow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET flipshow_desktop)
  install(TARGETS flipshow_desktop LIBRARY DESTINATION ${FLIPSHOW_DESKTOP_MODULE_DIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/doc/flipshow.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
