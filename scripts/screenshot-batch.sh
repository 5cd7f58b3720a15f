#!/usr/bin/env bash
# Starts the desktop application under a virtual X server on a measurement
# file and saves a picture of its window.
#   scripts/screenshot.sh SAMPLE [OUTPUT.png]
#   scripts/screenshot.sh --batch-summary FOLDER [OUTPUT.png]
# The second form converts a copy of every file of FOLDER to UXD, one of
# them already converted before, and takes the batch summary at the end.
# The application is taken from build/app/talvor (or $TALVOR_BIN).
set -euo pipefail

batch=
if [ "${1:-}" = --batch-summary ]; then
  batch=1
  shift
fi
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 SAMPLE [OUTPUT.png] | $0 --batch-summary FOLDER [OUTPUT.png]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
sample=$1
output=${2:-$here/docs/screenshot.png}
[ -n "$batch" ] && output=${2:-$here/docs/batch-summary.png}
bin=${TALVOR_BIN:-$here/build/app/talvor}

if [ -n "$batch" ]; then
  [ -d "$sample" ] || { echo "$0: $sample: no such folder" >&2; exit 1; }
  [ -x "$bin" ] || { echo "$0: $bin not built (ninja -C build talvor)" >&2; exit 1; }
  command -v xvfb-run >/dev/null || { echo "$0: xvfb-run is not installed (scripts/install-deps.sh)" >&2; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # The sources are copied: the run writes beside them, never into FOLDER.
  mkdir -p "$work/data/converted" "$work/config" "$(dirname "$output")"
  find "$sample" -maxdepth 1 -type f -exec cp {} "$work/data/" \;
  first=$(find "$work/data" -maxdepth 1 -type f | sort | head -n 1)
  [ -n "$first" ] && : > "$work/data/converted/$(basename "${first%.*}").uxd"
  rm -f "$output"
  XDG_CONFIG_HOME=$work/config TALVOR_SCREENSHOT=$(realpath -m "$output") TALVOR_SCREENSHOT_BATCH=$work/data \
    timeout 120 xvfb-run -a -s "-screen 0 1280x860x24" "$bin" || true
  [ -s "$output" ] || { echo "$0: no picture of the batch summary taken" >&2; exit 1; }
  echo "$output"
  exit 0
fi

[ -f "$sample" ] || { echo "$0: $sample: no such file" >&2; exit 1; }
[ -x "$bin" ] || { echo "$0: $bin not built (ninja -C build talvor)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "$0: xvfb-run is not installed (scripts/install-deps.sh)" >&2; exit 1; }

# A settings folder of its own, so the picture shows no recent files of the user.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
mkdir -p "$(dirname "$output")"
rm -f "$output"
# A file the application cannot open leaves a message box waiting for a
# click that never comes: give up after a minute.
XDG_CONFIG_HOME=$config TALVOR_SCREENSHOT=$(realpath -m "$output") \
  timeout 60 xvfb-run -a -s "-screen 0 1280x860x24" "$bin" "$sample" || true
[ -s "$output" ] || { echo "$0: no picture taken: talvor could not show $sample" >&2; exit 1; }
echo "$output"
