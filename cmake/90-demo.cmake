# The demo show. demo/ holds its text files as drive folders (the list file on D:, the scripts
# and the hotspot file in A:\SHOWS, the state file's folder D:\登録ｿﾌﾄ); generators/demo_gen draws
# its pictures at build time. Targets:
#   demo_drives      (built by default) assembles the show in ${CMAKE_BINARY_DIR}/demo-drives:
#                    demo/ + the pictures in A/SHOWS/PIC + UNISHELL.DLL on I: (when built).
#                    This is the show as installed and as `flipshow --demo` copies it; nothing
#                    plays it where it is, so it never holds a state file.
#   demo             plays it: in a window when a display is present, from the copy in
#                    ${CMAKE_BINARY_DIR}/demo (the window's title names it), brought up to
#                    date each time and keeping its state file, so the next run starts with
#                    the show chosen last;
#                    otherwise headless from a fresh copy in ${CMAKE_BINARY_DIR}/demo-headless
#                    (its keys start from the tour, and its state stays apart from the
#                    window's), writing its frames to ${CMAKE_BINARY_DIR}/demo-frames.
#   demo_screenshot  renders docs/demo.png in the source tree from a fresh copy of the show.
# A cross build assembles the show but has neither of the two targets that play it, as its
# player does not run where it is built.
#
# Run as a script (cmake -DFLIPSHOW=... -DDRIVES=... -DPLAY=... -DHEADLESS=... -DFRAMES=... -P
# 90-demo.cmake) this file is the player of the `demo` target, choosing between the window and
# the headless run when the target runs rather than when the build is configured.

# The player's state file (D:\登録ｿﾌﾄ\FLIPSHOW.TMP, any case) and the temporary files it is
# written through: never part of a copy of the show that is to start afresh.
set(FLIPSHOW_DEMO_STATE_REGEX "/([Ff][Ll][Ii][Pp][Ss][Hh][Oo][Ww]\\.[Tt][Mm][Pp]|\\.[^/]*)$")

# The keys of the headless run: the tour with some scrolling, the panorama's automatic
# scrolling, a visit to the city map's town hall and harbour, then the format gallery.
set(FLIPSHOW_DEMO_KEYS
  "wait:3000,Enter,wait:800,Right*30,Shift+Right*6,wait:800,Enter,wait:800,Shift+Down*12,wait:800,Enter"
  ",wait:3000,F2,wait:16000,Enter,wait:17500,Enter,wait:14000,Shift+Left*4,wait:1000,Enter"
  ",F3,wait:1500,Enter,wait:2500,Enter,wait:800,Shift+Right*18,Shift+Down*3,wait:800,Enter,wait:2500,Enter"
  ",wait:500,Shift+F1,wait:20000")
string(REPLACE ";" "" FLIPSHOW_DEMO_KEYS "${FLIPSHOW_DEMO_KEYS}")

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT "$ENV{DISPLAY}$ENV{WAYLAND_DISPLAY}" STREQUAL "")
    file(COPY ${DRIVES}/ DESTINATION ${PLAY} REGEX "${FLIPSHOW_DEMO_STATE_REGEX}" EXCLUDE)
    message(STATUS "Playing the demo show in a window (F1 F2 F3 Shift+F1 choose a show; q or the "
                   "window's close button ends it)")
    execute_process(COMMAND ${FLIPSHOW} --root ${PLAY} RESULT_VARIABLE status)
  else()
    file(REMOVE_RECURSE ${FRAMES} ${HEADLESS})
    file(MAKE_DIRECTORY ${FRAMES})
    file(COPY ${DRIVES}/ DESTINATION ${HEADLESS} REGEX "${FLIPSHOW_DEMO_STATE_REGEX}" EXCLUDE)
    execute_process(COMMAND ${FLIPSHOW} --headless --root ${HEADLESS} --keys ${FLIPSHOW_DEMO_KEYS}
                            --frames ${FRAMES} --screenshot ${FRAMES}/last.png
                    RESULT_VARIABLE status)
    file(GLOB frames ${FRAMES}/*.png)
    list(LENGTH frames count)
    message(STATUS "No display found (DISPLAY and WAYLAND_DISPLAY are empty): the demo played headless. "
                   "Its ${count} frames are PNG files in ${FRAMES}")
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "flipshow ended with status ${status}")
  endif()
  return()
endif()

set(FLIPSHOW_DEMO_SCRIPT ${CMAKE_CURRENT_LIST_FILE})
set(FLIPSHOW_DEMO_FRAMES ${CMAKE_BINARY_DIR}/demo-frames)
set(demo_stamp ${CMAKE_BINARY_DIR}/demo-drives.stamp)
file(GLOB_RECURSE demo_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/demo/*)

set(demo_dll_commands "")
set(demo_dll_depends "")
if(FLIPSHOW_UNISHELL_DLL)
  set(demo_dll_commands
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FLIPSHOW_DEMO_DRIVES}/I
    COMMAND ${CMAKE_COMMAND} -E copy ${FLIPSHOW_UNISHELL_DLL} ${FLIPSHOW_DEMO_DRIVES}/I/UNISHELL.DLL)
  set(demo_dll_depends ${FLIPSHOW_UNISHELL_DLL})
endif()

add_custom_command(
  OUTPUT ${demo_stamp}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/demo ${FLIPSHOW_DEMO_DRIVES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FLIPSHOW_DEMO_DRIVES}/A/SHOWS/PIC
  COMMAND demo_gen ${FLIPSHOW_DEMO_DRIVES}/A/SHOWS/PIC
  ${demo_dll_commands}
  COMMAND ${CMAKE_COMMAND} -E touch ${demo_stamp}
  DEPENDS demo_gen ${demo_sources} ${demo_dll_depends}
  COMMENT "Assembling the demo show in ${FLIPSHOW_DEMO_DRIVES}"
  VERBATIM)
add_custom_target(demo_drives ALL DEPENDS ${demo_stamp})
add_dependencies(demo_drives flipshow_generators)
if(TARGET unishell_dll)
  add_dependencies(demo_drives unishell_dll)
endif()

if(CMAKE_CROSSCOMPILING)
  return()
endif()

add_custom_target(demo
  COMMAND ${CMAKE_COMMAND} -DFLIPSHOW=$<TARGET_FILE:flipshow> -DDRIVES=${FLIPSHOW_DEMO_DRIVES}
          -DPLAY=${CMAKE_BINARY_DIR}/demo -DHEADLESS=${CMAKE_BINARY_DIR}/demo-headless
          -DFRAMES=${FLIPSHOW_DEMO_FRAMES} -P ${CMAKE_CURRENT_LIST_FILE}
  USES_TERMINAL
  VERBATIM)
add_dependencies(demo flipshow demo_drives)

# The README's screenshot: a fresh copy of the show (no state file, so it starts with the
# tour), the tour's landscape as it first appears.
set(demo_shot_drives ${CMAKE_BINARY_DIR}/demo-shot-drives)
add_custom_target(demo_screenshot
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${demo_shot_drives}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${FLIPSHOW_DEMO_DRIVES} ${demo_shot_drives}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${demo_shot_drives}/D/登録ｿﾌﾄ/FLIPSHOW.TMP
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_SOURCE_DIR}/docs
  COMMAND $<TARGET_FILE:flipshow> --headless --root ${demo_shot_drives}
          --keys "wait:3000,Enter,wait:500" --screenshot ${CMAKE_SOURCE_DIR}/docs/demo.png
  COMMAND ${CMAKE_COMMAND} -E echo "wrote ${CMAKE_SOURCE_DIR}/docs/demo.png"
  VERBATIM)
add_dependencies(demo_screenshot flipshow demo_drives)
