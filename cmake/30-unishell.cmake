# UNISHELL.DLL, the host shell's library file: a resource-only Windows DLL holding our battery
# and mains icons as BITMAP resources BTL0..BTL3 and AC. icon_gen (generators/) draws the icons and
# writes the resource script; windres compiles it (with `cat` standing in for the C
# preprocessor, as the script needs none) and ld links the DLL with no code and entry point 0.
#
# FLIPSHOW_UNISHELL_DLL names the built file, or is empty when the tools are missing.

find_program(FLIPSHOW_WINDRES x86_64-w64-mingw32-windres)
find_program(FLIPSHOW_MINGW_LD x86_64-w64-mingw32-ld)

set(FLIPSHOW_UNISHELL_DLL "" CACHE INTERNAL "Path of the built UNISHELL.DLL (empty: not built)")

if(FLIPSHOW_WINDRES AND FLIPSHOW_MINGW_LD)
  set(unishell_dir ${CMAKE_BINARY_DIR}/unishell)
  set(unishell_icons BTL0 BTL1 BTL2 BTL3 AC)
  list(TRANSFORM unishell_icons APPEND ".bmp" OUTPUT_VARIABLE unishell_bmps)
  list(TRANSFORM unishell_bmps PREPEND "${unishell_dir}/")

  add_custom_command(
    OUTPUT ${unishell_dir}/unishell.rc ${unishell_bmps}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${unishell_dir}
    COMMAND icon_gen ${unishell_dir}
    DEPENDS icon_gen
    COMMENT "Drawing the battery and mains icons")
  add_custom_command(
    OUTPUT ${unishell_dir}/unishell_res.o
    COMMAND ${FLIPSHOW_WINDRES} --preprocessor=cat -J rc -O coff
            -i unishell.rc -o unishell_res.o
    DEPENDS ${unishell_dir}/unishell.rc ${unishell_bmps}
    WORKING_DIRECTORY ${unishell_dir}
    COMMENT "Compiling the resources of UNISHELL.DLL")
  add_custom_command(
    OUTPUT ${unishell_dir}/UNISHELL.DLL
    COMMAND ${FLIPSHOW_MINGW_LD} --dll -e 0 --subsystem windows -s --no-insert-timestamp
            -o UNISHELL.DLL unishell_res.o
    DEPENDS ${unishell_dir}/unishell_res.o
    WORKING_DIRECTORY ${unishell_dir}
    COMMENT "Linking UNISHELL.DLL")
  add_custom_target(unishell_dll ALL DEPENDS ${unishell_dir}/UNISHELL.DLL)
  add_dependencies(unishell_dll flipshow_generators)

  set(FLIPSHOW_UNISHELL_DLL ${unishell_dir}/UNISHELL.DLL CACHE INTERNAL
      "Path of the built UNISHELL.DLL (empty: not built)")
else()
  message(WARNING
    "x86_64-w64-mingw32-windres or x86_64-w64-mingw32-ld not found (Debian package "
    "binutils-mingw-w64-x86-64): UNISHELL.DLL is not built, and the battery indicator will "
    "draw nothing.")
endif()
