#!/usr/bin/env bash
# Configures and builds the clang tree with AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage hooks into build-fuzz/
# (or $TALVOR_FUZZ_BUILD_DIR): the fuzz targets, and with
# TALVOR_FUZZ_BUILD_TESTS=ON the core tests too, so that one sanitized build
# serves both (the hooks cost the tests little).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TALVOR_FUZZ_BUILD_DIR:-$here/build-fuzz}"
bash "$here/scripts/install-deps.sh"

flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DTALVOR_BUILD_FUZZ=ON -DTALVOR_BUILD_GUI=OFF \
  -DTALVOR_BUILD_TESTS="${TALVOR_FUZZ_BUILD_TESTS:-OFF}" -DTALVOR_BUILD_BENCH=OFF -DTALVOR_BUILD_PYTHON=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
