# Checks that the source folders include one another one way only, as the tree reads from the
# argument to the pictures written:
#   program -> verbs -> show -> the player -> platform
#   program -> backends -> the player -> platform
#   media (PNG, GIF, frames) below verbs and backends, generators below verbs
# Every `#include "FOLDER/..."` of a .cpp or .h under a folder of the table must name a folder
# that the table allows it; each one that does not is printed as FILE:LINE: the include, and
# the check fails.
#
#   cmake -DSOURCE_DIR=... -P include_directions.cmake
#   cmake -DWORK_DIR=... -P include_directions.cmake   checks the check itself on a tree of its
#                                                     own, one include the wrong way and one right

cmake_minimum_required(VERSION 3.20)
if(WORK_DIR)
  file(REMOVE_RECURSE ${WORK_DIR})
  file(WRITE ${WORK_DIR}/media/png.h "#pragma once\n#include \"platform/host/screen.h\"\n")
  file(WRITE ${WORK_DIR}/backends/window.cpp "#include \"media/png.h\"\n#include <vector>\n")
  file(WRITE ${WORK_DIR}/show/drives.cpp "#include \"show/drives.h\"\n  #  include \"backends/window.h\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR} -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REPLACE "\n" " " flat "${output}")
  if(status EQUAL 0 OR NOT flat MATCHES "show/drives.cpp:2: #  include \"backends/window.h\""
     OR flat MATCHES "media/png.h" OR flat MATCHES "backends/window.cpp")
    message(FATAL_ERROR "the check let a wrong include through or refused a right one (${status}):\n${output}")
  endif()
  file(REMOVE ${WORK_DIR}/show/drives.cpp)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR} -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the check refused a tree whose includes run one way:\n${output}")
  endif()
  return()
endif()
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "include_directions.cmake needs -DSOURCE_DIR=the tree to check")
endif()

set(player app script picture platform)
set(allowed_platform platform)
set(allowed_app ${player})
set(allowed_script ${player})
set(allowed_picture ${player})
set(allowed_media media platform)
set(allowed_generators generators media ${player})
set(allowed_show show ${player})
set(allowed_backends backends media ${player})
set(allowed_verbs verbs show media generators ${player})
set(allowed_program program verbs backends show media generators ${player})
set(folders platform app script picture media generators show backends verbs program)

set(wrong "")
foreach(folder ${folders})
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  list(SORT sources)
  foreach(source ${sources})
    file(STRINGS ${source} lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/[^\"]*\"")
        set(target ${CMAKE_MATCH_1})
        if(target IN_LIST folders AND NOT target IN_LIST allowed_${folder})
          file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
          string(STRIP "${line}" line)
          string(APPEND wrong "\n  ${name}:${number}: ${line}   (${folder}/ may include ${allowed_${folder}})")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  message(FATAL_ERROR "includes running the wrong way:${wrong}")
endif()
message(STATUS "every include of ${folders} runs one way")
