#!/usr/bin/env bash
# One entry point for building, testing and playing the demo.
#   ./build.sh test   install what is missing, build the normal and the sanitizer
#                     configurations, run every test in both
#   ./build.sh demo   install what is missing, build, play the bundled demo show
#   ./build.sh fuzz SECONDS
#                     install what is missing, build the fuzz targets with clang in
#                     build-fuzz, run each for SECONDS (fuzz/run.sh says what it checks)
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

install_missing() {
  local missing=()
  for pkg in $(grep -v '^#' .ci/packages); do
    dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

configure_and_build() {  # folder, extra cmake options...
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$jobs"
}

case "${1:-}" in
  test)
    install_missing
    configure_and_build build
    ctest --test-dir build --output-on-failure -j "$jobs"
    configure_and_build build-asan -DFLIPSHOW_SANITIZE=ON -DFLIPSHOW_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan --output-on-failure -j "$jobs"
    ;;
  demo)
    install_missing
    configure_and_build build
    cmake --build build --target demo
    ;;
  fuzz)
    seconds=${2:-}
    if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
      echo "usage: ./build.sh fuzz SECONDS (how long each target runs)" >&2
      exit 2
    fi
    install_missing
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ -DFLIPSHOW_FUZZ=ON -DFLIPSHOW_BENCH=OFF -DBUILD_TESTING=OFF
    cmake --build build-fuzz -j "$jobs" --target fuzz_targets
    fuzz/run.sh build-fuzz/fuzz "$seconds"
    ;;
  *)
    echo "usage: ./build.sh test | demo | fuzz SECONDS" >&2
    exit 2
    ;;
esac
