# flipshow convert (tools/convert/, FLIPSHOW_CONVERT): pictures into the player's BMP and MGB
# files and PNG previews. Its decoders' libraries (libjpeg, libspng, libwebp, libheif, GraphicsMagick) are never linked
# into the program: the converter is a module, flipshow-convert.so beside it (and in
# lib/flipshow/ when installed), that holds the player's loader and every library it needs,
# and that only `flipshow convert` loads. Targets:
#   flipshow_convert_module  the module, one entry point visible
#   flipshow-convert         the same code as a program of its own
#   flipshow_convert         the converter's units over the program's own libraries, for the
#                            tests and the benchmarks
# A cross build leaves it out unless asked: the decoders' libraries are the build machine's.
set(convert_default ON)
if(CMAKE_CROSSCOMPILING)
  set(convert_default OFF)
endif()
option(FLIPSHOW_CONVERT "Build flipshow convert: a module, loaded by that verb alone, with its decoders' libraries"
       ${convert_default})

set(convert_test_sources convert_bounds_test.cpp convert_cli_test.cpp convert_fixture.cpp convert_formats_test.cpp
    convert_input_test.cpp convert_options_test.cpp
    convert_output_test.cpp picture_inputs.cpp)
list(TRANSFORM convert_test_sources PREPEND ${CMAKE_SOURCE_DIR}/tests/tools/)
if(NOT FLIPSHOW_CONVERT)
  # A converter left from a build that had it would be loaded by `flipshow convert`: it goes.
  file(REMOVE ${CMAKE_BINARY_DIR}/flipshow-convert.so ${CMAKE_BINARY_DIR}/flipshow-convert)
  # The tools' tests and the benchmarks are built without the converter's.
  function(flipshow_convert_users)
    foreach(user test_tools flipshow_bench)
      if(TARGET ${user})
        get_target_property(sources ${user} SOURCES)
        list(REMOVE_ITEM sources ${convert_test_sources} ${CMAKE_SOURCE_DIR}/bench/convert_bench.cpp)
        set_property(TARGET ${user} PROPERTY SOURCES ${sources})
      endif()
    endforeach()
  endfunction()
  cmake_language(DEFER CALL flipshow_convert_users)
  return()
endif()

pkg_check_modules(JPEG IMPORTED_TARGET libjpeg)
pkg_check_modules(GRAPHICSMAGICK IMPORTED_TARGET GraphicsMagick)
find_path(FLIPSHOW_STB_INCLUDE stb/stb_image_resize.h)
if(NOT JPEG_FOUND OR NOT GRAPHICSMAGICK_FOUND OR NOT FLIPSHOW_STB_INCLUDE)
  message(FATAL_ERROR "flipshow convert needs libjpeg, GraphicsMagick and stb: install the Debian packages "
                      "libjpeg62-turbo-dev, libgraphicsmagick1-dev and libstb-dev, or configure with "
                      "-DFLIPSHOW_CONVERT=OFF")
endif()
pkg_check_modules(SPNG IMPORTED_TARGET spng)
pkg_check_modules(WEBP IMPORTED_TARGET libwebp libwebpdemux)
pkg_check_modules(HEIF IMPORTED_TARGET libheif)
if(NOT SPNG_FOUND OR NOT WEBP_FOUND OR NOT HEIF_FOUND)
  message(FATAL_ERROR "flipshow convert needs libspng, libwebp and libheif: install the Debian packages "
                      "libspng-dev, libwebp-dev and libheif-dev, or configure with -DFLIPSHOW_CONVERT=OFF")
endif()
find_package(Threads REQUIRED)

file(GLOB convert_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/convert/*.cpp)
list(REMOVE_ITEM convert_sources ${CMAKE_SOURCE_DIR}/tools/convert/module.cpp ${CMAKE_SOURCE_DIR}/tools/convert/main.cpp)
# libheif and GraphicsMagick are loaded when a picture needs them (they bring the libraries of
# many codecs, which would hold up every run): only their headers are used here.
add_library(flipshow_convert_loaded_headers INTERFACE)
target_include_directories(flipshow_convert_loaded_headers INTERFACE ${HEIF_INCLUDE_DIRS} ${GRAPHICSMAGICK_INCLUDE_DIRS})
set(convert_libraries PkgConfig::JPEG PkgConfig::PNG PkgConfig::SPNG PkgConfig::WEBP flipshow_convert_loaded_headers
    ${CMAKE_DL_LIBS} Threads::Threads)

add_library(flipshow_convert STATIC ${convert_sources})
target_include_directories(flipshow_convert PUBLIC ${CMAKE_SOURCE_DIR} ${FLIPSHOW_STB_INCLUDE})
target_link_libraries(flipshow_convert PUBLIC flipshow_frontend ${convert_libraries})
flipshow_use_picture_writer(flipshow_convert)

# The module's own copy of the converter, the player's core (its loader, frame store and
# drives), the picture writers and the PNG writer, built to be loaded into any program: its
# symbols stay inside, so it never meets the loading program's own player. An archive, so
# that only the parts the converter calls are linked.
get_target_property(core_sources flipshow_core SOURCES)
add_library(flipshow_convert_pic STATIC ${convert_sources} ${core_sources} ${FLIPSHOW_COMMAND_LINE_SOURCES}
  ${CMAKE_SOURCE_DIR}/tools/picture_writer.cpp ${CMAKE_SOURCE_DIR}/frontend/png_writer.cpp
  ${CMAKE_SOURCE_DIR}/frontend/named_output.cpp ${CMAKE_SOURCE_DIR}/show/temp_folder.cpp)
target_compile_definitions(flipshow_convert_pic PRIVATE FLIPSHOW_VERSION="${PROJECT_VERSION}")
target_include_directories(flipshow_convert_pic PUBLIC ${CMAKE_SOURCE_DIR} ${FLIPSHOW_STB_INCLUDE})
target_link_libraries(flipshow_convert_pic PUBLIC ${convert_libraries})
set_target_properties(flipshow_convert_pic PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
# The core's generated tables are made once, for the core.
add_dependencies(flipshow_convert_pic flipshow_core)

add_library(flipshow_convert_module MODULE ${CMAKE_SOURCE_DIR}/tools/convert/module.cpp)
target_link_libraries(flipshow_convert_module PRIVATE flipshow_convert_pic)
target_link_options(flipshow_convert_module PRIVATE -Wl,-Bsymbolic -Wl,--no-undefined)
set_target_properties(flipshow_convert_module PROPERTIES
  OUTPUT_NAME flipshow-convert PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
add_dependencies(flipshow flipshow_convert_module)

add_executable(flipshow-convert ${CMAKE_SOURCE_DIR}/tools/convert/main.cpp ${CMAKE_SOURCE_DIR}/tools/convert/module.cpp)
target_link_libraries(flipshow-convert PRIVATE flipshow_convert_pic)
set_target_properties(flipshow-convert PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The tests call the converter's units and run the program and the module; the benchmarks
# time the units. They are told once their programs exist (at the end of the top-level
# directory).
function(flipshow_convert_users)
  if(TARGET test_tools)
    find_package(ZLIB REQUIRED)
    target_link_libraries(test_tools PRIVATE flipshow_convert ZLIB::ZLIB)
    target_compile_definitions(test_tools PRIVATE
      FLIPSHOW_CONVERT_BINARY="$<TARGET_FILE:flipshow-convert>"
      FLIPSHOW_CONVERT_MODULE_FILE="$<TARGET_FILE:flipshow_convert_module>")
    add_dependencies(test_tools flipshow-convert flipshow_convert_module)
  endif()
  if(TARGET flipshow_bench)
    target_link_libraries(flipshow_bench PRIVATE flipshow_convert)
    # The benchmarks of whole processes make their photos with the tests' picture writers.
    if(TARGET flipshow_test_support)
      target_sources(flipshow_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/tools/picture_inputs.cpp)
      target_link_libraries(flipshow_bench PRIVATE flipshow_test_support)
      target_compile_definitions(flipshow_bench PRIVATE FLIPSHOW_CONVERT_BINARY="$<TARGET_FILE:flipshow-convert>")
      add_dependencies(flipshow_bench flipshow-convert)
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL flipshow_convert_users)
