# The build-time generators of generators/ (font and CP932 tables, icons, demo pictures) and the
# picture writers. They run while the build runs, so they are built for the build machine:
#   - a native build takes generators/ in as a subdirectory;
#   - a cross build (CMAKE_TOOLCHAIN_FILE) configures generators/ as a project of its own in
#     FLIPSHOW_GENERATORS_DIR with the build machine's compiler FLIPSHOW_HOST_CXX, builds it
#     before anything that needs what the generators make, and imports the programs, so no
#     program built for the target is ever run.
# Either way the generators are targets of their own names (icon_gen, demo_gen, ...), the
# target flipshow_generators stands for everything they make, and the generated tables that
# FLIPSHOW_PLAYER_TABLES lists are compiled into flipshow_core (the top CMakeLists.txt).

if(NOT CMAKE_CROSSCOMPILING)
  add_subdirectory(${CMAKE_SOURCE_DIR}/generators ${CMAKE_BINARY_DIR}/generators)
else()
  set(FLIPSHOW_GENERATORS_DIR ${CMAKE_BINARY_DIR}/generators CACHE PATH
      "Where a cross build builds the generators for the build machine")
  find_program(FLIPSHOW_HOST_CXX NAMES c++ g++ clang++
               DOC "The build machine's C++ compiler, for the generators of a cross build")
  if(NOT FLIPSHOW_HOST_CXX)
    message(FATAL_ERROR "A cross build needs the build machine's C++ compiler for the generators: "
                        "install one (apt-get install g++) or set FLIPSHOW_HOST_CXX.")
  endif()
  set(generator_options -DCMAKE_CXX_COMPILER=${FLIPSHOW_HOST_CXX} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
                        -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM})
  if(DEFINED FLIPSHOW_FONT_HEX)
    list(APPEND generator_options -DFLIPSHOW_FONT_HEX=${FLIPSHOW_FONT_HEX})
  endif()
  message(STATUS "Configuring the generators for the build machine in ${FLIPSHOW_GENERATORS_DIR}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR}/generators -B ${FLIPSHOW_GENERATORS_DIR}
            -G ${CMAKE_GENERATOR} ${generator_options}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Configuring the generators in ${FLIPSHOW_GENERATORS_DIR} failed")
  endif()
  include(${FLIPSHOW_GENERATORS_DIR}/flipshow_generators.cmake)
  load_cache(${FLIPSHOW_GENERATORS_DIR} READ_WITH_PREFIX generators_
             FLIPSHOW_PLAYER_TABLES FLIPSHOW_GENERATOR_PROGRAMS)
  set(FLIPSHOW_PLAYER_TABLES ${generators_FLIPSHOW_PLAYER_TABLES})

  # What the generators' build makes, so that rules depending on it know where it comes from.
  set(generator_files ${FLIPSHOW_PLAYER_TABLES})
  foreach(tool ${generators_FLIPSHOW_GENERATOR_PROGRAMS})
    get_target_property(configs ${tool} IMPORTED_CONFIGURATIONS)
    list(GET configs 0 config)
    get_target_property(location ${tool} IMPORTED_LOCATION_${config})
    list(APPEND generator_files ${location})
  endforeach()
  # Under make the generators' build joins the running make (and its job slots).
  set(build_generators ${CMAKE_COMMAND} --build ${FLIPSHOW_GENERATORS_DIR})
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(build_generators $(MAKE) -C ${FLIPSHOW_GENERATORS_DIR})
  endif()
  add_custom_target(flipshow_generators
    COMMAND ${build_generators}
    BYPRODUCTS ${generator_files}
    COMMENT "Building the generators for the build machine"
    VERBATIM)
endif()

# Links a library with the picture writers: the build machine's flipshow_tools in a native
# build; in a cross build, where flipshow_tools is made only for the build machine, a copy of
# their source built for the target.
function(flipshow_use_picture_writer target)
  if(TARGET flipshow_tools)
    target_link_libraries(${target} PUBLIC flipshow_tools)
  else()
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/generators/picture_writer.cpp)
  endif()
endfunction()
