# The verbs that share a show (tools/share): `flipshow pack` (one clean zip of the files a show
# uses, checked first), `flipshow publish` (a static web page that plays it) and `flipshow
# thumbnail` (a file manager's preview). Linked into flipshow, whose verb table reaches them.
if(EMSCRIPTEN)
  return()
endif()
file(GLOB SHARE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/share/*.cpp)
add_library(flipshow_share STATIC ${SHARE_SOURCES})
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(flipshow_share PUBLIC flipshow_check flipshow_show PkgConfig::ZLIB PRIVATE flipshow_frontend)
flipshow_use_picture_writer(flipshow_share)
target_link_libraries(flipshow_frontend PUBLIC flipshow_share)
