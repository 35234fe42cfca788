#!/bin/sh
# Renders each dialog of zentro to a PNG, without a display:
#
#   scripts/screenshot.sh [BUILD_DIR] [OUT_DIR]
#
# defaults: BUILD_DIR=build, OUT_DIR=docs. Writes OUT_DIR/NAME.png for every
# dialog the program has (main-window, about, download-status,
# com-port-setting, message-box, ...; the list is in app/screenshots.cpp).
# The program runs on Qt's offscreen platform with a private, empty
# configuration folder (so no serial port links of the user's show up), a
# private update history and no USB device; the main window initialises and gets its first USB poll,
# then each dialog opens as in use and is rendered; then the program ends.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$here/docs}
mkdir -p "$out"
tmp=$(mktemp -d /tmp/zentro-shot.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$tmp" XDG_RUNTIME_DIR="$tmp" XDG_STATE_HOME="$tmp" \
  ZORVEX_USB_SOCKET="$tmp/no-device" \
  timeout 120 "$build/bin/zentro" --screenshot "$out"
echo "wrote the dialogs to $out"
