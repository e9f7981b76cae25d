# `cmake --install`: the program and its manual page.
include(GNUInstallDirs)
install(TARGETS flipshow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/doc/flipshow.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
