#!/usr/bin/env bash
# Opens a 1,000,000-point DIFFRACplus file and exports it to every format
# this build writes, timing each against `cp` of the same file in the same
# run (best of $REPEAT runs each), with peak memory from GNU time; then the
# other input formats (bench/formats.sh).
#
#   bash bench/run.sh [POINTS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TALVOR_BUILD_DIR:-$here/build}"
[ -x "$build/talvor-cli" ] || bash "$here/scripts/build.sh" >/dev/null
points="${1:-1000000}"
REPEAT="${REPEAT:-5}"
cli="$build/talvor-cli"
work="$(mktemp -d "${TMPDIR:-/tmp}/talvor-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

src="$work/pattern.raw"
"$build/bench/make_pattern" "$src" "$points"
size=$(stat -c %s "$src")

# best_of CMD...: prints the shortest wall time in seconds over REPEAT runs.
best_of() {
  local best=""
  for _ in $(seq "$REPEAT"); do
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
    best=$(python3 -c "import sys; a=float(sys.argv[1]); b=float(sys.argv[2])-float(sys.argv[3]); print(b if not a or b<a else a)" "${best:-0}" "$t1" "$t0")
  done
  echo "$best"
}
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

cp_time=$(best_of cp "$src" "$work/copy.raw")
printf 'source: %d points, %d bytes\n' "$points" "$size"
printf '%-14s %10s %8s %12s\n' "operation" "seconds" "x cp" "peak MB"
printf '%-14s %10.4f %8s %12s\n' "cp" "$cp_time" "1.00" "-"
for name in diffracplus at-v1 at-v2 uxd plotso gsas dbw dbws csv xy xye fxye; do
  "$cli" formats | grep -q -E "^ +[0-9]+ +$name .* yes$" || continue
  out="$work/out.$name"
  t=$(best_of "$cli" convert "$src" --format "$name" -o "$out")
  "$cli" convert "$src" --format "$name" -o "$out" >/dev/null 2>&1 || { printf '%-14s %10s\n' "$name" "refused"; continue; }
  kb=$(peak_kb "$cli" convert "$src" --format "$name" -o "$out")
  python3 -c "import sys; t=float(sys.argv[2]); c=float(sys.argv[3]); print('%-14s %10.4f %8.2f %12.1f' % (sys.argv[1], t, t/c if c>0 else 0, int(sys.argv[4])/1024))" \
    "$name" "$t" "$cp_time" "$kb"
done
printf 'memory aim: under %.1f MB (twice the file plus 16 MB)\n' "$(python3 -c "print(($size*2)/1048576+16)")"
echo
bash "$here/bench/formats.sh" "$build"
