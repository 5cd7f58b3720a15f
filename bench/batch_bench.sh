#!/usr/bin/env bash
# Batch conversion against the machine's limit: converts 1,000 DIFFRACplus
# files of 3,000 points each to UXD with talvor-cli -j 1 and -j 2, and
# copies the same folder once with cp -r. Prints the times and the ratios
# to the copy.
#
#   bench/batch_bench.sh [BUILD-DIR] [FILES] [POINTS]
set -euo pipefail

build=${1:-build}
files=${2:-1000}
points=${3:-3000}
cli="$build/talvor-cli"
make_pattern="$build/bench/make_pattern"
for tool in "$cli" "$make_pattern"; do
  [[ -x $tool ]] || { echo "missing $tool: build talvor-cli and make_pattern first" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/talvor-batch-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/j1" "$work/j2"

"$make_pattern" "$work/pattern.raw" "$points"
for ((i = 0; i < files; i++)); do cp "$work/pattern.raw" "$(printf '%s/src/p%04d.raw' "$work" "$i")"; done
# Everything read once, so every contender starts from the page cache.
cat "$work"/src/*.raw >/dev/null

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

t0=$(now); cp -r "$work/src" "$work/copy"; t1=$(now)
copy=$(seconds "$t0" "$t1")
t0=$(now); "$cli" convert "$work"/src/*.raw --format uxd --out "$work/j1" -j 1; t1=$(now)
j1=$(seconds "$t0" "$t1")
t0=$(now); "$cli" convert "$work"/src/*.raw --format uxd --out "$work/j2" -j 2; t1=$(now)
j2=$(seconds "$t0" "$t1")

cmp -s "$work/j1/p0000.uxd" "$work/j2/p0000.uxd" || { echo "outputs of -j 1 and -j 2 differ" >&2; exit 1; }
[[ $(ls "$work/j2" | wc -l) -eq $files ]] || { echo "-j 2 did not write $files files" >&2; exit 1; }

printf '%d files of %d points, DIFFRACplus to UXD\n' "$files" "$points"
printf '  cp -r        %8.3f s\n' "$copy"
printf '  talvor -j 1  %8.3f s   %6.1fx cp -r\n' "$j1" "$(awk -v a="$j1" -v b="$copy" 'BEGIN { print a / b }')"
printf '  talvor -j 2  %8.3f s   %6.1fx cp -r\n' "$j2" "$(awk -v a="$j2" -v b="$copy" 'BEGIN { print a / b }')"
