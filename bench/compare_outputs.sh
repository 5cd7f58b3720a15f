#!/usr/bin/env bash
# Converts a set of files to every writable format with two builds of
# talvor-cli and reports any output that differs in a single byte. The set:
# a large synthetic pattern, files of awkward values and frames
# (bench/make_stress.py), and the real samples when the folder exists.
#
#   bench/compare_outputs.sh OLD-CLI NEW-CLI [MAKE-PATTERN]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
old="$(realpath "$1")"
new="$(realpath "$2")"
make_pattern="${3:-$here/build/bench/make_pattern}"
samples="${TALVOR_SAMPLES:-/work/shared/samples/real}"
work="$(mktemp -d "${TMPDIR:-/tmp}/talvor-compare.XXXXXX")"
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/in"
"$make_pattern" "$work/in/pattern.raw" 1000000
python3 "$here/bench/make_stress.py" "$work/in/pattern.raw" "$work/in/stress"
inputs=("$work/in/pattern.raw" "$work"/in/stress/*.raw)
if [ -d "$samples" ]; then
  while IFS= read -r f; do inputs+=("$f"); done < <(find "$samples" -type f ! -name '*.md' | sort)
  # Multi-range XRDML and UXD (the samples hold one-scan XRDML only), written
  # by the old build from multi-range samples.
  for f in "$samples/raw_v3/format1.raw" "$samples/uxd/polefig68.uxd"; do
    [ -f "$f" ] || continue
    for ext in xrdml uxd; do
      out="$work/in/multi_$(basename "${f%.*}").$ext"
      "$old" convert "$f" --all-ranges -o "$out" >/dev/null 2>&1 && inputs+=("$out")
    done
  done
fi

# The writable column is found by its heading: the columns after it hold words.
formats=$("$new" formats | awk '/^Export formats/ {on=1; next}
  on && /writable/ {col=index($0, "writable"); next}
  on && col && substr($0, col, 3) == "yes" {print $2}')
checked=0
differ=0
# Each conversion runs twice: range 1 into one file, and every range into a
# folder (one file, or one per range where the format holds one).
for f in "${inputs[@]}"; do
  for name in $formats; do
    for ranges in one all; do
      # The same name in both runs: the comma-separated export writes it.
      a="$work/old/out"
      b="$work/new/out"
      rm -rf "$work/old" "$work/new"
      mkdir -p "$work/old" "$work/new"
      target=(-o out)
      if [ "$ranges" = all ]; then
        mkdir "$a" "$b"
        target=(--all-ranges --out out)
      fi
      sa=0; sb=0
      (cd "$work/old" && "$old" convert "$f" --format "$name" "${target[@]}") >"$work/old.msg" 2>&1 || sa=$?
      (cd "$work/new" && "$new" convert "$f" --format "$name" "${target[@]}") >"$work/new.msg" 2>&1 || sb=$?
      checked=$((checked + 1))
      same=1
      [ "$sa" = "$sb" ] || same=0
      if [ -e "$a" ] || [ -e "$b" ]; then diff -r -q "$a" "$b" >/dev/null 2>&1 || same=0; fi
      cmp -s "$work/old.msg" "$work/new.msg" || same=0
      if [ "$same" = 0 ]; then
        differ=$((differ + 1))
        echo "DIFFERS: $name ($ranges) from $f"
      fi
    done
  done
done
echo "$checked conversions compared, $differ differ"
[ "$differ" = 0 ]
