# CP932 <-> Unicode tables for the DOS layer's names: tools/cp932_table_gen asks the build
# machine's iconv once, so the program needs no CP932 converter at run time.
add_executable(cp932_table_gen ${CMAKE_SOURCE_DIR}/tools/cp932_table_gen.cpp)

set(FLIPSHOW_CP932_TABLE ${CMAKE_BINARY_DIR}/generated/cp932_table.cpp)
add_custom_command(
  OUTPUT ${FLIPSHOW_CP932_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND cp932_table_gen ${FLIPSHOW_CP932_TABLE}
  DEPENDS cp932_table_gen
  COMMENT "Generating the CP932 conversion tables"
  VERBATIM)
target_sources(flipshow_core PRIVATE ${FLIPSHOW_CP932_TABLE})
