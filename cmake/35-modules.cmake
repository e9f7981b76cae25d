# The program's modules (the desktop frontend, the converter): files beside the program in a
# build tree, and in FLIPSHOW_MODULE_DIR (lib/flipshow/) when installed, which the program
# finds from its own folder (platform/module_loader), FLIPSHOW_MODULES_FROM_BIN away.
include(GNUInstallDirs)
set(FLIPSHOW_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/flipshow)
file(RELATIVE_PATH FLIPSHOW_MODULES_FROM_BIN ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${FLIPSHOW_MODULE_DIR})
