#!/usr/bin/env bash
# Set up, build, and run every test:
#   1. the core tests again in the clang build with AddressSanitizer and
#      UndefinedBehaviorSanitizer that also holds the fuzz targets (the
#      widget tests run only in the plain build: Qt's own libraries are not
#      instrumented, so a sanitized run of them would report Qt's
#      allocations rather than ours; likewise the Python module, which an
#      uninstrumented interpreter cannot load);
#   2. a short smoke run of every fuzz target (TALVOR_FUZZ_SECONDS each,
#      5 by default; scripts/fuzz.sh runs them for longer);
#   3. every test in the plain build: GoogleTest for the core, Qt Test for
#      the widgets on the offscreen platform.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
bash "$here/scripts/build.sh"

# One clang build with the sanitizers serves the core tests and the fuzz
# targets: a second sanitized build of the same sources would double the
# longest step of a fresh run.
export TALVOR_FUZZ_BUILD_TESTS=ON
bash "$here/scripts/sanitized_build.sh"
sanitized="${TALVOR_FUZZ_BUILD_DIR:-$here/build-fuzz}"
echo "== Core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
(cd "$sanitized" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" --timeout 600)

echo "== Fuzz smoke run"
# A slow input on a busy machine is no finding here: hangs are still caught,
# at 10 s per input; the long run keeps the 1 s limit.
TALVOR_FUZZ_JOBS="${TALVOR_FUZZ_JOBS:-2}" TALVOR_FUZZ_TIMEOUT="${TALVOR_FUZZ_TIMEOUT:-10}" bash "$here/scripts/fuzz.sh" "${TALVOR_FUZZ_SECONDS:-5}"

echo "== All tests"
build="${TALVOR_BUILD_DIR:-$here/build}"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 300
