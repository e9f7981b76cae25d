# The show-making tools: `flipshow check` (a show read as the player would, its problems in
# words), `flipshow new` (a ready drive tree) and the diagnostics of a playing show. Plain
# C++ over the player and the DOS layer, no window library.
file(GLOB CHECK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/check/*.cpp)
add_library(flipshow_check STATIC ${CHECK_SOURCES})
target_link_libraries(flipshow_check PUBLIC flipshow_core flipshow_tools)
