#!/usr/bin/env bash
# Starts the desktop application under a virtual X server on a measurement
# file and saves a picture of its window.
#   scripts/screenshot.sh SAMPLE [OUTPUT.png]
# The application is taken from build/app/talvor (or $TALVOR_BIN).
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 SAMPLE [OUTPUT.png]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
sample=$1
output=${2:-$here/docs/screenshot.png}
bin=${TALVOR_BIN:-$here/build/app/talvor}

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
