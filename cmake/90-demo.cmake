# The demo show: a copy of demo/ in the build folder (so the checkout stays clean and the
# state file remembers the chosen script between runs), played by `cmake --build build
# --target demo`.
set(FLIPSHOW_DEMO_DRIVES ${CMAKE_BINARY_DIR}/demo-drives)
set(FLIPSHOW_DEMO_FRAMES ${CMAKE_BINARY_DIR}/demo-frames)
add_custom_target(demo
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FLIPSHOW_DEMO_DRIVES}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/demo ${FLIPSHOW_DEMO_DRIVES}
  COMMAND $<TARGET_FILE:flipshow> --headless --root ${FLIPSHOW_DEMO_DRIVES}
          --keys "wait:500,Enter,wait:500,Enter" --frames ${FLIPSHOW_DEMO_FRAMES}
          --screenshot ${CMAKE_BINARY_DIR}/demo.png
  COMMAND ${CMAKE_COMMAND} -E echo "demo played headless: screenshot ${CMAKE_BINARY_DIR}/demo.png, frames in ${FLIPSHOW_DEMO_FRAMES}"
  USES_TERMINAL)
add_dependencies(demo flipshow)
