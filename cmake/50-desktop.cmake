# The desktop backend: a window, the keyboard, the real clock, sound and the power state
# through SDL2.
find_package(SDL2 REQUIRED CONFIG)
if(TARGET SDL2::SDL2)
  target_link_libraries(flipshow_frontend PUBLIC SDL2::SDL2)
else()
  target_include_directories(flipshow_frontend PUBLIC ${SDL2_INCLUDE_DIRS})
  target_link_libraries(flipshow_frontend PUBLIC ${SDL2_LIBRARIES})
endif()
