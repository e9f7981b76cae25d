# The show-making tools: `flipshow check` (a show read as the player would, its problems in
# words), `flipshow new` (a ready drive tree) and the diagnostics of a playing show. Plain
# C++ over the player and the DOS layer, no window library; linked into flipshow, whose
# verbs and play options reach them.
file(GLOB CHECK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/check/*.cpp)
add_library(flipshow_check STATIC ${CHECK_SOURCES})
target_link_libraries(flipshow_check PUBLIC flipshow_core flipshow_command_line flipshow_show)
# `flipshow new` draws its picture with the picture writer, which a cross build makes only for
# the build machine: there the library builds its own copy for the target.
flipshow_use_picture_writer(flipshow_check)
# `flipshow check --map` embeds its thumbnails as PNG, written by the PNG writer. A build for
# the browser has no command line, so no checker.
if(EMSCRIPTEN)
  set_target_properties(flipshow_check PROPERTIES EXCLUDE_FROM_ALL ON)
else()
  target_link_libraries(flipshow_check PUBLIC flipshow_png_writer)
endif()
target_link_libraries(flipshow_frontend PUBLIC flipshow_check)
if(EMSCRIPTEN)
  # The page checks nothing: the library is built only for the program.
  set_target_properties(flipshow_check PROPERTIES EXCLUDE_FROM_ALL ON)
endif()

# The tools' tests and the benchmarks link the library, and the tests check the assembled demo
# show; both learn of it once their programs exist (at the end of the top-level directory).
function(flipshow_check_users)
  if(TARGET test_tools)
    # The map's test reads the SVG back with libxml2. Looked for here, where the tests are
    # known to be built (the testing switch is set only after this file is read).
    pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
    target_link_libraries(test_tools PRIVATE flipshow_check PkgConfig::LIBXML2)
    target_compile_definitions(test_tools PRIVATE FLIPSHOW_DEMO_DRIVES="${FLIPSHOW_DEMO_DRIVES}")
    add_dependencies(test_tools demo_drives)
  endif()
  if(TARGET flipshow_bench)
    target_link_libraries(flipshow_bench PRIVATE flipshow_check)
  endif()
endfunction()
cmake_language(DEFER CALL flipshow_check_users)
