# The host's CP932 bitmap font: tools/font_table_gen turns the glyph file of the `unifont`
# package into a table compiled into flipshow_core, so no font file is needed at run time.
set(FLIPSHOW_FONT_HEX /usr/share/unifont/unifont_jp.hex CACHE FILEPATH
    "Hex glyph file the host font is generated from (Debian package unifont)")
if(NOT EXISTS ${FLIPSHOW_FONT_HEX})
  message(FATAL_ERROR
    "Glyph file ${FLIPSHOW_FONT_HEX} not found: install the Debian package 'unifont' "
    "(apt-get install unifont) or point FLIPSHOW_FONT_HEX at unifont_jp.hex.")
endif()

add_executable(font_table_gen ${CMAKE_SOURCE_DIR}/tools/font_table_gen.cpp)
target_include_directories(font_table_gen PRIVATE ${CMAKE_SOURCE_DIR})

set(FLIPSHOW_FONT_TABLE ${CMAKE_BINARY_DIR}/generated/font_table.cpp)
add_custom_command(
  OUTPUT ${FLIPSHOW_FONT_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND font_table_gen ${FLIPSHOW_FONT_HEX} ${FLIPSHOW_FONT_TABLE}
  DEPENDS font_table_gen ${FLIPSHOW_FONT_HEX}
  COMMENT "Generating the CP932 font table from ${FLIPSHOW_FONT_HEX}"
  VERBATIM)
target_sources(flipshow_core PRIVATE ${FLIPSHOW_FONT_TABLE})
