#!/usr/bin/env bash
# Opening the other input formats, each timed against `cp` of the same file
# in the same run (best of $REPEAT runs each), with peak memory:
#   - a 1,000,000-point DIFFRAC-AT V1 file and a 32,767-point V2/V3 file,
#     converted to DIFFRACplus (aim: within 2x cp);
#   - a 1,000,000-point UDF text file converted to DIFFRACplus (aim: 5x cp);
#   - 1,000,000-point GSAS raw (STD and FXYE) and powder CIF files converted
#     to DIFFRACplus (aim: 5x cp);
#   - 1,000,000-point Rigaku RAS, RASX and Bruker BRML files converted to
#     DIFFRACplus (aim: RAS 5x cp; RASX and BRML 5x `unzip -p` of the
#     member that holds the points);
#   - a 100 MB file of random bytes probed by every reader (talvor-cli show
#     refuses it; aim: under 50 ms).
#
#   bash bench/formats.sh [BUILD-DIR]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${TALVOR_BUILD_DIR:-$here/build}}"
REPEAT="${REPEAT:-5}"
cli="$build/talvor-cli"
work="$(mktemp -d "${TMPDIR:-/tmp}/talvor-bench-formats.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# best_of CMD...: the shortest wall time in seconds over REPEAT runs.
best_of() {
  python3 - "$REPEAT" "$@" <<'PY'
import subprocess, sys, time
repeat, cmd = int(sys.argv[1]), sys.argv[2:]
best = None
for _ in range(repeat):
    t0 = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    t = time.perf_counter() - t0
    best = t if best is None or t < best else best
print(best)
PY
}
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

# row NAME AIM FILE CMD...: times CMD against cp of FILE.
row() {
  local name="$1" aim="$2" file="$3"
  shift 3
  local c t kb
  c=$(best_of cp "$file" "$work/copy")
  t=$(best_of "$@")
  kb=$(peak_kb "$@" || true)
  python3 -c "import sys; t=float(sys.argv[2]); c=float(sys.argv[3]); print('%-22s %10d %10.4f %8.2f %10.1f   %s' % (sys.argv[1], int(sys.argv[5]), t, t/c if c>0 else 0, int(sys.argv[4])/1024, sys.argv[6]))" \
    "$name" "$t" "$c" "$kb" "$(stat -c %s "$file")" "$aim"
}

# row_against NAME AIM FILE BASELINE -- CMD...: times CMD against BASELINE.
row_against() {
  local name="$1" aim="$2" file="$3" baseline="$4"
  shift 5
  local c t kb
  c=$(best_of bash -c "$baseline")
  t=$(best_of "$@")
  kb=$(peak_kb "$@" || true)
  python3 -c "import sys; t=float(sys.argv[2]); c=float(sys.argv[3]); print('%-22s %10d %10.4f %8.2f %10.1f   %s' % (sys.argv[1], int(sys.argv[5]), t, t/c if c>0 else 0, int(sys.argv[4])/1024, sys.argv[6]))" \
    "$name" "$t" "$c" "$kb" "$(stat -c %s "$file")" "$aim"
}

"$build/bench/make_pattern" "$work/pattern.raw" 1000000
"$build/bench/make_pattern" "$work/short.raw" 32767
# 100 ranges of 10,000 points: range 1 of a made pattern, repeated.
"$build/bench/make_pattern" "$work/one.raw" 10000
python3 - "$work/one.raw" "$work/ranges.raw" <<'PY'
import struct, sys
one = open(sys.argv[1], "rb").read()
head, rng = bytearray(one[:712]), one[712:]
struct.pack_into("<i", head, 12, 100)
open(sys.argv[2], "wb").write(bytes(head) + rng * 100)
PY
"$cli" convert "$work/pattern.raw" --format at-v1 -o "$work/at1.Raw" >/dev/null
"$cli" convert "$work/short.raw" --format at-v2 -o "$work/at2.raw" >/dev/null
python3 "$here/bench/make_udf.py" "$work/pattern.udf" 1000000
for kind in std fxye cif; do python3 "$here/bench/make_refinement_text.py" $kind "$work/pattern.$kind" 1000000; done
python3 "$here/bench/make_rigaku_bruker.py" "$work" 1000000
head -c 100M /dev/urandom >"$work/random.bin"

printf '%-22s %10s %10s %8s %10s   %s\n' "operation" "bytes" "seconds" "x cp" "peak MB" "aim"
row "at-v1 -> diffracplus" "2x cp" "$work/at1.Raw" "$cli" convert "$work/at1.Raw" --format diffracplus -o "$work/out.raw"
row "at-v2 -> diffracplus" "2x cp" "$work/at2.raw" "$cli" convert "$work/at2.raw" --format diffracplus -o "$work/out.raw"
row "udf -> diffracplus" "5x cp" "$work/pattern.udf" "$cli" convert "$work/pattern.udf" --format diffracplus -o "$work/out.raw"
row "gsas std -> diffracplus" "5x cp" "$work/pattern.std" "$cli" convert "$work/pattern.std" --format diffracplus -o "$work/out.raw"
row "gsas fxye -> diffracplus" "5x cp" "$work/pattern.fxye" "$cli" convert "$work/pattern.fxye" --format diffracplus -o "$work/out.raw"
row "pdcif -> diffracplus" "5x cp" "$work/pattern.cif" "$cli" convert "$work/pattern.cif" --format diffracplus -o "$work/out.raw"
row "ras -> diffracplus" "5x cp" "$work/pattern.ras" "$cli" convert "$work/pattern.ras" --format diffracplus -o "$work/out.raw"
row_against "rasx -> diffracplus" "5x unzip -p" "$work/pattern.rasx" \
  "unzip -p '$work/pattern.rasx' Data0/Profile0.txt >/dev/null" -- \
  "$cli" convert "$work/pattern.rasx" --format diffracplus -o "$work/out.raw"
row_against "brml -> diffracplus" "5x unzip -p" "$work/pattern.brml" \
  "unzip -p '$work/pattern.brml' Experiment0/RawData0.xml >/dev/null" -- \
  "$cli" convert "$work/pattern.brml" --format diffracplus -o "$work/out.raw"
row "probe 100 MB random" "50 ms" "$work/random.bin" "$cli" show "$work/random.bin"
row "100 ranges --all-ranges -> diffracplus" "vs cp" "$work/ranges.raw" "$cli" convert "$work/ranges.raw" --all-ranges --format diffracplus -o "$work/ranges.RAW"
row "100 ranges --all-ranges -> xy (100 files)" "vs cp" "$work/ranges.raw" "$cli" convert "$work/ranges.raw" --all-ranges --format xy -o "$work/ranges.xy"
