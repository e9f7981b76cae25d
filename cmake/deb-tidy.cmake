# Run by CPack in the Debian package's staging folder before it is packed (not included by the
# build): the manual page gzipped, and /usr/share/doc/flipshow with the copyright and the
# changelog, gzipped without time stamps so that the package is the same each time.
get_filename_component(source ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(usr ${CPACK_TEMPORARY_DIRECTORY}/usr)
if(NOT IS_DIRECTORY ${usr}/share)
  message(FATAL_ERROR "deb-tidy: no ${usr}/share to tidy")
endif()
file(GLOB pages ${usr}/share/man/man1/*.1)
set(doc ${usr}/share/doc/flipshow)
file(MAKE_DIRECTORY ${doc})
file(COPY ${source}/data/copyright ${source}/data/changelog DESTINATION ${doc})
foreach(file ${pages} ${doc}/changelog)
  execute_process(COMMAND gzip -n -9 -f ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "deb-tidy: gzip ${file} failed")
  endif()
endforeach()
