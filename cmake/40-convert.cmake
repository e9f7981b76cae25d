# flipshow convert (tools/convert/): pictures into the player's BMP and MGB files and PNG
# previews. Its decoders' libraries (libjpeg, GraphicsMagick) are never linked into the
# program: the converter is a module, flipshow-convert.so beside it, that holds the player's
# loader and every library it needs, and that only a conversion loads. Targets:
#   flipshow_convert_module  the module (flipshow-convert.so), one entry point visible
#   flipshow-convert         the same code as a program of its own
#   flipshow_convert         the converter's units over the program's own libraries, for the
#                            tests and the benchmarks
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(GRAPHICSMAGICK REQUIRED IMPORTED_TARGET GraphicsMagick)
find_path(FLIPSHOW_STB_INCLUDE stb/stb_image_resize.h)
if(NOT FLIPSHOW_STB_INCLUDE)
  message(FATAL_ERROR "stb/stb_image_resize.h not found: install the Debian package 'libstb-dev'")
endif()

set(convert_sources
  ${CMAKE_SOURCE_DIR}/tools/convert/convert.cpp
  ${CMAKE_SOURCE_DIR}/tools/convert/decode.cpp
  ${CMAKE_SOURCE_DIR}/tools/convert/luma.cpp
  ${CMAKE_SOURCE_DIR}/tools/convert/magick_encode.cpp
  ${CMAKE_SOURCE_DIR}/tools/convert/output.cpp
  ${CMAKE_SOURCE_DIR}/tools/convert/player_files.cpp)
find_package(Threads REQUIRED)
set(convert_libraries PkgConfig::JPEG PkgConfig::GRAPHICSMAGICK PkgConfig::PNG Threads::Threads)

add_library(flipshow_convert STATIC ${convert_sources})
target_include_directories(flipshow_convert PUBLIC ${CMAKE_SOURCE_DIR} ${FLIPSHOW_STB_INCLUDE})
target_link_libraries(flipshow_convert PUBLIC flipshow_frontend flipshow_tools ${convert_libraries})

# The module's own copy of the converter, the player's core (its loader, frame store and
# drives), the picture writers and the PNG writer, built to be loaded into any program: its
# symbols stay inside, so it never meets the loading program's own player. An archive, so
# that only the parts the converter calls are linked.
get_target_property(core_sources flipshow_core SOURCES)
add_library(flipshow_convert_pic STATIC ${convert_sources} ${core_sources}
  ${CMAKE_SOURCE_DIR}/tools/picture_writer.cpp ${CMAKE_SOURCE_DIR}/frontend/png_writer.cpp)
target_include_directories(flipshow_convert_pic PUBLIC ${CMAKE_SOURCE_DIR} ${FLIPSHOW_STB_INCLUDE})
target_link_libraries(flipshow_convert_pic PUBLIC ${convert_libraries})
set_target_properties(flipshow_convert_pic PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
# The core's generated tables are made once, by the core.
add_dependencies(flipshow_convert_pic flipshow_core)

add_library(flipshow_convert_module MODULE ${CMAKE_SOURCE_DIR}/tools/convert/module.cpp)
target_link_libraries(flipshow_convert_module PRIVATE flipshow_convert_pic)
set_target_properties(flipshow_convert_module PROPERTIES
  OUTPUT_NAME flipshow-convert PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_options(flipshow_convert_module PRIVATE -Wl,-Bsymbolic)

add_executable(flipshow-convert ${CMAKE_SOURCE_DIR}/tools/convert/main.cpp ${CMAKE_SOURCE_DIR}/tools/convert/module.cpp)
target_link_libraries(flipshow-convert PRIVATE flipshow_convert_pic)
set_target_properties(flipshow-convert PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The tests call the converter's units and run the program and the module; the benchmarks
# time the units. They are told once their programs exist (at the end of the top-level
# directory).
function(flipshow_convert_users)
  if(TARGET test_tools)
    target_link_libraries(test_tools PRIVATE flipshow_convert ${CMAKE_DL_LIBS})
    target_compile_definitions(test_tools PRIVATE
      FLIPSHOW_CONVERT_BINARY="$<TARGET_FILE:flipshow-convert>"
      FLIPSHOW_CONVERT_MODULE_FILE="$<TARGET_FILE:flipshow_convert_module>")
    add_dependencies(test_tools flipshow-convert flipshow_convert_module)
  endif()
  if(TARGET flipshow_bench)
    target_link_libraries(flipshow_bench PRIVATE flipshow_convert)
  endif()
endfunction()
cmake_language(DEFER CALL flipshow_convert_users)
