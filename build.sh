#!/usr/bin/env bash
# One entry point for building, testing and playing the demo.
#   ./build.sh test   install what is missing (.ci/packages-play, -test and -web), build the
#                     normal and the sanitizer configurations, run every test in both
#   ./build.sh reduced
#                     install what is missing (the same lists), build and test every reduced
#                     configuration the build offers (-DFLIPSHOW_DESKTOP=OFF, -DFLIPSHOW_CONVERT=OFF),
#                     one after the other in build-reduced, without the sanitizers
#   ./build.sh demo   install what playing needs (.ci/packages-play), build the program and the
#                     demo show only (no tests, no benchmarks), play the demo
#   ./build.sh fuzz SECONDS
#                     install what is missing (both lists), build the fuzz targets with clang in
#                     build-fuzz, run each for SECONDS (fuzz/run.sh says what it checks)
#   ./build.sh web    install what is missing (.ci/packages-play and -web), build the web
#                     player with Emscripten and write its static site into build-web/site
#   ./build.sh deb    install what is missing (.ci/packages-play, -web and -deb), build the web
#                     player's site and the program in build-deb, make the Debian package there
#                     (cpack -G DEB) and check it with lintian
set -euo pipefail
cd "$(dirname "$0")"
jobs=${FLIPSHOW_JOBS:-$(nproc 2>/dev/null || echo 2)}  # FLIPSHOW_JOBS: how many at once (default: every core)

install_missing() {  # package lists (.ci/packages-NAME)...
  local missing=()
  local list
  for list in "$@"; do
    for pkg in $(grep -v '^#' ".ci/packages-$list"); do
      dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
    done
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# npm comes with some builds of node; Debian's own npm package would conflict with those.
install_npm_if_missing() {
  command -v npm >/dev/null 2>&1 && return
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends npm
}

configure_and_build() {  # folder, extra cmake options...
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$jobs"
}

# The configurations the build offers besides the default one, a name and its options each.
# They are built one after the other in one folder, so that each builds again only what its
# options change: the one without the desktop first (it builds the converter too), then the one
# without the converter (the desktop's module and the files that know of it, and no more).
reduced_configurations=(
  "without-the-desktop -DFLIPSHOW_DESKTOP=OFF -DFLIPSHOW_CONVERT=ON"
  "without-the-converter -DFLIPSHOW_DESKTOP=ON -DFLIPSHOW_CONVERT=OFF"
)
# Tests that build a project of their own that no option of the reduced configurations changes
# (the web player's site, the generators alone): run in the default configuration only.
same_in_every_configuration='^(WebPlayerTest|GeneratorsTest)\.'

case "${1:-}" in
  reduced)
    install_missing play test web
    install_npm_if_missing
    # Ninja builds again just the files whose commands an option changes (make would build
    # every file of a target whose flags changed for one of them).
    if [ -f build-reduced/CMakeCache.txt ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' build-reduced/CMakeCache.txt; then
      rm -rf build-reduced
    fi
    for configuration in "${reduced_configurations[@]}"; do
      read -r name options <<<"$configuration"
      echo "== configuration $name: $options"
      # shellcheck disable=SC2086
      configure_and_build build-reduced -G Ninja -DBUILD_TESTING=ON -DFLIPSHOW_BENCH=OFF $options
      ctest --test-dir build-reduced --output-on-failure -j "$jobs" -E "$same_in_every_configuration"
    done
    ;;
  test)
    install_missing play test web
    install_npm_if_missing
    configure_and_build build -DBUILD_TESTING=ON -DFLIPSHOW_BENCH=ON
    ctest --test-dir build --output-on-failure -j "$jobs"
    configure_and_build build-asan -DFLIPSHOW_SANITIZE=ON -DFLIPSHOW_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan --output-on-failure -j "$jobs"
    ;;
  demo)
    install_missing play
    configure_and_build build -DBUILD_TESTING=OFF -DFLIPSHOW_BENCH=OFF
    cmake --build build --target demo
    ;;
  fuzz)
    seconds=${2:-}
    if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
      echo "usage: ./build.sh fuzz SECONDS (how long each target runs)" >&2
      exit 2
    fi
    install_missing play test
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ -DFLIPSHOW_FUZZ=ON -DFLIPSHOW_BENCH=OFF -DBUILD_TESTING=OFF
    cmake --build build-fuzz -j "$jobs" --target fuzz_targets
    fuzz/run.sh build-fuzz/fuzz "$seconds"
    ;;
  web)
    install_missing play web
    cmake -DBUILD_DIR=build-web -DJOBS="$jobs" -P cmake/92-web.cmake
    ;;
  deb)
    install_missing play web deb
    cmake -DBUILD_DIR=build-web -DJOBS="$jobs" -P cmake/92-web.cmake
    cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DFLIPSHOW_BENCH=OFF \
      -DFLIPSHOW_WEB_SITE="$PWD/build-web/site"
    cmake --build build-deb -j "$jobs"
    (cd build-deb && cpack -G DEB)
    lintian --fail-on error build-deb/flipshow_*.deb
    ;;
  *)
    echo "usage: ./build.sh test | reduced | demo | fuzz SECONDS | web | deb" >&2
    exit 2
    ;;
esac
