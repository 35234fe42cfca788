#!/bin/sh
# Renders the main window as it opens to a PNG, without a display:
#
#   scripts/screenshot.sh [BUILD_DIR] [OUT.png]
#
# defaults: BUILD_DIR=build, OUT=docs/main-window.png. The window runs on
# Qt's offscreen platform with a private, empty configuration folder (so no
# serial port links of the user's show up) and no USB device, initialises,
# gets its first USB poll and is grabbed to the file; then the program ends.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$here/docs/main-window.png}
mkdir -p "$(dirname "$out")"
tmp=$(mktemp -d /tmp/zentro-shot.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$tmp" XDG_RUNTIME_DIR="$tmp" \
  ZORVEX_USB_SOCKET="$tmp/no-device" \
  timeout 60 "$build/bin/zentro" --screenshot "$out"
echo "wrote $out"
