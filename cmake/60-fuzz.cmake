# Fuzz targets (libFuzzer, clang only): -DFLIPSHOW_FUZZ=ON builds them in fuzz/. The player,
# the platform layer, the frontend and the tools are compiled with coverage instrumentation
# and the address and undefined-behaviour sanitizers, so the fuzzer sees into every function
# the targets reach; `./build.sh fuzz SECONDS` configures such a build in build-fuzz.
option(FLIPSHOW_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)

if(FLIPSHOW_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR
      "FLIPSHOW_FUZZ needs clang (Debian packages clang and libclang-rt-14-dev): configure with "
      "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, or run ./build.sh fuzz.")
  endif()
  set(FLIPSHOW_FUZZ_SANITIZERS address,undefined)
  foreach(library flipshow_core flipshow_show flipshow_frontend flipshow_tools)
    target_compile_options(${library} PRIVATE
      -fsanitize=fuzzer-no-link,${FLIPSHOW_FUZZ_SANITIZERS}
      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(${library} INTERFACE -fsanitize=${FLIPSHOW_FUZZ_SANITIZERS})
  endforeach()
  add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()
