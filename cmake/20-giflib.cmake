# The GIF library that --record writes with, linked in from its static archive: its code is part
# of the program, so a run that does not record maps no library more for it.
find_path(FLIPSHOW_GIF_INCLUDE_DIR gif_lib.h REQUIRED)
find_library(FLIPSHOW_GIF_LIBRARY NAMES libgif.a REQUIRED)
target_include_directories(flipshow_frontend PUBLIC ${FLIPSHOW_GIF_INCLUDE_DIR})
target_link_libraries(flipshow_frontend PUBLIC ${FLIPSHOW_GIF_LIBRARY})
