#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, makes the seed corpus with the
# project's own writers, and runs each target for SECONDS.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]    (default: 600 s each, every target)
#
# The corpus grows in build-fuzz/corpus/<target>; crashes, hangs (over 1 s
# per input, or TALVOR_FUZZ_TIMEOUT seconds) and inputs using more than 64 MB
# land in build-fuzz/findings/. TALVOR_FUZZ_JOBS targets run at a time
# (default 1); the table lists each as it ends.
# The real sample files beside the checkout, when present, join the corpus.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
shift || true
build="${TALVOR_FUZZ_BUILD_DIR:-$here/build-fuzz}"
bash "$here/scripts/sanitized_build.sh"

seeds="$build/seeds"
rm -rf "$seeds"; mkdir -p "$seeds"
ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/make_seeds" "$seeds" >/dev/null
real="$here/../shared/samples/real"
[ -d "$real" ] && find "$real" -type f ! -name '*.md' -exec cp {} "$seeds/" \;

targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x -printf '%f\n' | sort)
fi
mkdir -p "$build/findings"

# Runs one target and prints its row; fails when it found a problem.
run_target() {
  local t="$1" corpus="$build/corpus/$1" log="$build/findings/$1.log" result=ok
  mkdir -p "$corpus"
  if ! ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$build/fuzz/$t" "$corpus" "$seeds" -dict="$here/fuzz/talvor.dict" \
      -max_total_time="$seconds" -timeout="${TALVOR_FUZZ_TIMEOUT:-1}" -rss_limit_mb=2048 -malloc_limit_mb=64 \
      -max_len="${TALVOR_FUZZ_MAX_LEN:-65536}" -artifact_prefix="$build/findings/$t-" \
      -print_final_stats=1 >"$log" 2>&1; then
    result="FOUND A PROBLEM (see $log)"
  fi
  local execs cov ft
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*' || echo '?')
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*' || echo '?')
  printf '%-20s %12s %10s %10s  %s\n' "$t" "$execs" "$cov" "$ft" "$result"
  [ "$result" = ok ]
}

jobs_at_once="${TALVOR_FUZZ_JOBS:-1}"
status=0
printf '%-20s %12s %10s %10s  %s\n' target executions "cov" "features" result
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs_at_once" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
