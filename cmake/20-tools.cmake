# Authoring tools shared by the tests, the benchmarks and the demo generator.
add_library(flipshow_tools STATIC ${CMAKE_SOURCE_DIR}/tools/picture_writer.cpp)
target_include_directories(flipshow_tools PUBLIC ${CMAKE_SOURCE_DIR})
