#!/usr/bin/env bash
# The main job on the bundled sample: set up, build, print the decoded
# listing of a DIFFRACplus RAW file, and convert it to UXD and back to
# DIFFRACplus RAW in a temporary folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/build.sh"
build="${TALVOR_BUILD_DIR:-$here/build}"
cli="$build/talvor-cli"
sample="$here/samples/quartz.raw"

# The header rows and the first data rows; the listing goes on for every point.
{ "$cli" show "$sample" || true; } | head -n 90
echo "... ($("$cli" show "$sample" | wc -l) rows in all)"
out="$(mktemp -d "${TMPDIR:-/tmp}/talvor-sample.XXXXXX")"
"$cli" convert "$sample" --format uxd --out "$out"
"$cli" convert "$sample" --format diffracplus --out "$out"
echo
echo "Converted $sample into $out:"
ls -l "$out"
