# Builds generators/ as the project of its own that a cross build makes of it, with no part of the
# player beside it, and checks that its generators make what this build's generators made:
# the same font and CP932 tables, and, run from where its import file says they are, the same
# icons and demo pictures.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DTABLES=... -DPICTURES=...
#         [-DICONS=...] -P generators_alone.cmake
# TABLES is the folder of the build's generated tables; ICONS the folder of the built icons,
# left out when the build makes no UNISHELL.DLL.

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${output}")
  endif()
endfunction()

# Every file of folder `made` is in folder `expected` with the same bytes, and the other way round.
function(expect_same_files made expected)
  file(GLOB made_files RELATIVE ${made} ${made}/*)
  file(GLOB expected_files RELATIVE ${expected} ${expected}/*)
  list(SORT made_files)
  list(SORT expected_files)
  if(NOT made_files STREQUAL expected_files)
    message(FATAL_ERROR "${made} holds [${made_files}], ${expected} holds [${expected_files}]")
  endif()
  foreach(name ${made_files})
    run(${CMAKE_COMMAND} -E compare_files ${made}/${name} ${expected}/${name})
  endforeach()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/generators -B ${WORK_DIR} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR} -j 4)

expect_same_files(${WORK_DIR}/generated ${TABLES})

# Where the import file that a cross build reads puts a program.
file(READ ${WORK_DIR}/flipshow_generators.cmake imports)
function(imported_program tool result)
  if(NOT imports MATCHES "IMPORTED_LOCATION_[A-Z]+ \"([^\"]*/${tool})\"")
    message(FATAL_ERROR "${WORK_DIR}/flipshow_generators.cmake does not import ${tool}")
  endif()
  set(${result} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
imported_program(demo_gen demo_gen)
imported_program(icon_gen icon_gen)

file(MAKE_DIRECTORY ${WORK_DIR}/pictures)
run(${demo_gen} ${WORK_DIR}/pictures)
expect_same_files(${WORK_DIR}/pictures ${PICTURES})

if(ICONS)
  file(MAKE_DIRECTORY ${WORK_DIR}/icons)
  run(${icon_gen} ${WORK_DIR}/icons)
  file(GLOB icons ${WORK_DIR}/icons/*)
  foreach(icon ${icons})
    get_filename_component(name ${icon} NAME)
    run(${CMAKE_COMMAND} -E compare_files ${icon} ${ICONS}/${name})
  endforeach()
  list(LENGTH icons count)
  if(NOT count EQUAL 6)
    message(FATAL_ERROR "icon_gen wrote ${count} files, not the 5 icons and the resource script")
  endif()
endif()

message(STATUS "the generators built on their own make what the build's generators made")
