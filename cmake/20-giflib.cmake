# The GIF library that --record writes with, linked in from its static archive: its code is part
# of the program, so a run that does not record maps no library more for it. A build for the
# browser has no such program (cmake/92-web.cmake), and no GIF library for it.
if(EMSCRIPTEN)
  return()
endif()
find_path(FLIPSHOW_GIF_INCLUDE_DIR gif_lib.h REQUIRED)
find_library(FLIPSHOW_GIF_LIBRARY NAMES libgif.a REQUIRED)
target_include_directories(flipshow_frontend PUBLIC ${FLIPSHOW_GIF_INCLUDE_DIR})
target_link_libraries(flipshow_frontend PUBLIC ${FLIPSHOW_GIF_LIBRARY})
