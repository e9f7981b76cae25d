# Fuzz targets (libFuzzer, clang only): -DFLIPSHOW_FUZZ=ON builds them in fuzz/. Every target
# of the build is compiled with coverage instrumentation and the address and
# undefined-behaviour sanitizers, so the fuzzer sees into every function the targets reach;
# `./build.sh fuzz SECONDS` configures such a build in build-fuzz. Included before any target.
option(FLIPSHOW_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)

if(FLIPSHOW_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR
      "FLIPSHOW_FUZZ needs clang (Debian packages clang and libclang-rt-14-dev): configure with "
      "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, or run ./build.sh fuzz.")
  endif()
  set(FLIPSHOW_FUZZ_SANITIZERS address,undefined)
  add_compile_options(-fsanitize=fuzzer-no-link,${FLIPSHOW_FUZZ_SANITIZERS}
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${FLIPSHOW_FUZZ_SANITIZERS})
endif()
