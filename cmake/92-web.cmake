# The web player, in a build with Emscripten's toolchain (emcmake cmake -S . -B build-web):
# the player compiled to WebAssembly with the web backend, and a static site in
# ${CMAKE_BINARY_DIR}/site that any static web server serves:
#   index.html, player.js, zip.js, style.css   the page (web/)
#   flipshow.js, flipshow.wasm                 the player
#   demo.zip                                   the demo show's drives, as the demo target assembles them,
#                                              its pictures all coded MGB files (demo_gen --mgb)
#                                              that show the same gray levels, and the scripts
#                                              naming them so: a quarter of the bytes to fetch
# Waiting hands control back to the browser through Asyncify, so the player's own loop runs
# unchanged. Emscripten's ports (its SDL2, zlib, libpng) are not used: the page draws, sounds
# and unzips with the browser's own means.
#
# Run as a script (cmake -DBUILD_DIR=DIR [-DJOBS=N] -P 92-web.cmake) this file configures such
# a build in DIR with Emscripten's toolchain and builds the site: ./build.sh web and the
# browser test do so.

# Debian's emcc finds its JavaScript parser (acorn) among the system's node modules.
set(FLIPSHOW_EMCC_NODE_PATH /usr/share/nodejs)
if(NOT "$ENV{NODE_PATH}" STREQUAL "")
  string(APPEND FLIPSHOW_EMCC_NODE_PATH ":$ENV{NODE_PATH}")
endif()

if(CMAKE_SCRIPT_MODE_FILE AND REWRITE_SCRIPTS)
  # cmake -DREWRITE_SCRIPTS=FOLDER -P 92-web.cmake: the scripts in FOLDER name X.MGB for each
  # picture X.BMP.
  file(GLOB scripts ${REWRITE_SCRIPTS}/*.TXT)
  foreach(script ${scripts})
    file(READ ${script} text)
    string(REPLACE ".BMP" ".MGB" text "${text}")
    file(WRITE ${script} "${text}")
  endforeach()
  return()
endif()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT BUILD_DIR)
    message(FATAL_ERROR "usage: cmake -DBUILD_DIR=DIR [-DJOBS=N] -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  if(NOT JOBS)
    set(JOBS 4)
  endif()
  find_program(emcmake emcmake)
  if(NOT emcmake)
    message(FATAL_ERROR "The web player is built with Emscripten: apt-get install emscripten node-acorn")
  endif()
  get_filename_component(source ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
  set(ENV{NODE_PATH} ${FLIPSHOW_EMCC_NODE_PATH})
  execute_process(COMMAND ${emcmake} ${CMAKE_COMMAND} -S ${source} -B ${BUILD_DIR} -DCMAKE_BUILD_TYPE=Release
                  RESULT_VARIABLE status)
  if(status EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} -j ${JOBS} RESULT_VARIABLE status)
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Building the web player in ${BUILD_DIR} failed")
  endif()
  message(STATUS "The web player is in ${BUILD_DIR}/site: python3 -m http.server -d ${BUILD_DIR}/site")
  return()
endif()

if(NOT EMSCRIPTEN)
  return()
endif()

set(FLIPSHOW_SITE ${CMAKE_BINARY_DIR}/site)

add_executable(flipshow_web
  ${CMAKE_SOURCE_DIR}/frontend/web_main.cpp
  ${CMAKE_SOURCE_DIR}/frontend/web_backend.cpp
  ${CMAKE_SOURCE_DIR}/frontend/play_program.cpp
  ${CMAKE_SOURCE_DIR}/frontend/player_probe.cpp)
target_link_libraries(flipshow_web PRIVATE flipshow_show flipshow_core)
set_target_properties(flipshow_web PROPERTIES OUTPUT_NAME flipshow RUNTIME_OUTPUT_DIRECTORY ${FLIPSHOW_SITE})
target_link_options(flipshow_web PRIVATE
  --no-entry
  -sASYNCIFY
  # The player's stack as a wait leaves it (message loop, idle skip, backend) is saved here.
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -sFORCE_FILESYSTEM
  -sENVIRONMENT=web
  -sMODULARIZE
  -sEXPORT_NAME=createFlipshow
  -sEXPORTED_FUNCTIONS=_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,FS,UTF8ToString,HEAPU8)
set_property(TARGET flipshow_web PROPERTY RULE_LAUNCH_LINK
  "${CMAKE_COMMAND} -E env NODE_PATH=${FLIPSHOW_EMCC_NODE_PATH}")

# The page, and the demo show zipped (the zip marks its non-ASCII names as UTF-8).
file(GLOB web_page CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
set(site_page "")
foreach(file ${web_page})
  get_filename_component(name ${file} NAME)
  list(APPEND site_page ${FLIPSHOW_SITE}/${name})
endforeach()
add_custom_command(
  OUTPUT ${site_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FLIPSHOW_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy ${web_page} ${FLIPSHOW_SITE}
  DEPENDS ${web_page}
  COMMENT "Copying the web page into ${FLIPSHOW_SITE}"
  VERBATIM)
# Zipped on every build, from the show as demo_drives left it with its pictures made MGB.
set(web_demo ${CMAKE_BINARY_DIR}/web-demo-drives)
add_custom_target(web_site ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${web_demo} ${FLIPSHOW_SITE}/demo.zip
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${FLIPSHOW_DEMO_DRIVES} ${web_demo}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${web_demo}/A/SHOWS/PIC
  COMMAND ${CMAKE_COMMAND} -E make_directory ${web_demo}/A/SHOWS/PIC
  COMMAND demo_gen --mgb ${web_demo}/A/SHOWS/PIC
  COMMAND ${CMAKE_COMMAND} -DREWRITE_SCRIPTS=${web_demo}/A/SHOWS -P ${CMAKE_CURRENT_LIST_FILE}
  COMMAND ${CMAKE_COMMAND} -E chdir ${web_demo} ${CMAKE_COMMAND} -E tar cf ${FLIPSHOW_SITE}/demo.zip --format=zip -- .
  DEPENDS ${site_page}
  BYPRODUCTS ${FLIPSHOW_SITE}/demo.zip
  COMMENT "Zipping the demo show into ${FLIPSHOW_SITE}/demo.zip"
  VERBATIM)
add_dependencies(web_site flipshow_web demo_drives)
