# `cmake --install`: the program, its modules where the program looks for them, and the manual
# page.
include(GNUInstallDirs)
install(TARGETS flipshow RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(module flipshow_desktop flipshow_convert_module)
  if(TARGET ${module})
    install(TARGETS ${module} LIBRARY DESTINATION ${FLIPSHOW_MODULE_DIR})
  endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/doc/flipshow.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
