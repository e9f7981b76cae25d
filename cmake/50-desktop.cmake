# The desktop frontend (FLIPSHOW_DESKTOP): a window, the keyboard, the real clock, sound and
# the power state through SDL2. It is a module of its own, flipshow-desktop.so beside the
# program (and in lib/flipshow/ when installed), that only a window run loads; the program
# itself links no SDL, so a headless run maps none of its libraries.
if(NOT FLIPSHOW_DESKTOP)
  file(REMOVE ${CMAKE_BINARY_DIR}/flipshow-desktop.so)  # left from a build that had it
  return()
endif()
find_package(SDL2 REQUIRED CONFIG)
# Xlib itself, for the one error handler the backend sets on SDL's X11 connections.
find_package(X11)

# The backend, for the module and for the tests that call its functions directly.
add_library(flipshow_desktop_backend OBJECT ${FLIPSHOW_DESKTOP_BACKEND_SOURCES})
set_target_properties(flipshow_desktop_backend PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(flipshow_desktop_backend PUBLIC ${CMAKE_SOURCE_DIR})
if(TARGET SDL2::SDL2)
  target_link_libraries(flipshow_desktop_backend PUBLIC SDL2::SDL2)
else()
  target_include_directories(flipshow_desktop_backend PUBLIC ${SDL2_INCLUDE_DIRS})
  target_link_libraries(flipshow_desktop_backend PUBLIC ${SDL2_LIBRARIES})
endif()
if(X11_FOUND)
  target_link_libraries(flipshow_desktop_backend PUBLIC X11::X11)
  target_compile_definitions(flipshow_desktop_backend PRIVATE FLIPSHOW_XLIB)
endif()

# The module: only its entry point is visible, and it is linked complete, without the host
# shell (the host functions it calls come through its entry point).
add_library(flipshow_desktop MODULE ${FLIPSHOW_DESKTOP_MODULE_SOURCES})
target_link_libraries(flipshow_desktop PRIVATE flipshow_desktop_backend)
target_link_options(flipshow_desktop PRIVATE -Wl,--no-undefined)
set_target_properties(flipshow_desktop PROPERTIES
  OUTPUT_NAME flipshow-desktop PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
add_dependencies(flipshow flipshow_desktop)

# The program finds the module beside itself, or installed (cmake/35-modules.cmake).
target_sources(flipshow_frontend PRIVATE ${FLIPSHOW_DESKTOP_LOADER_SOURCES})

# The end-to-end tests call the backend's key and power functions; they get it once the test
# programs exist (at the end of the top-level directory).
function(flipshow_desktop_tests)
  if(TARGET test_e2e)
    target_link_libraries(test_e2e PRIVATE flipshow_desktop_backend)
  endif()
endfunction()
cmake_language(DEFER CALL flipshow_desktop_tests)
