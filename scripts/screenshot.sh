#!/bin/sh
# Renders each dialog of zentro to a PNG, in both languages, without a
# display:
#
#   scripts/screenshot.sh [BUILD_DIR] [OUT_DIR]
#
# defaults: BUILD_DIR=build, OUT_DIR=docs. Writes OUT_DIR/NAME.png (Chinese,
# the window as designed) and OUT_DIR/en/NAME.png (English) for every
# dialog the program has (main-window, about, download-status,
# com-port-setting, message-box, ...; the list is in app/screenshots.cpp).
# The program runs on Qt's offscreen platform with a private, empty
# configuration folder (so no serial port links of the user's show up), a
# private update history and no USB device, once with LANG=C.UTF-8 and once
# with LANG=en_US.UTF-8 (the translations come from BUILD_DIR/bin); the main
# window initialises and gets its first USB poll, then each dialog opens as
# in use and is rendered; then the program ends.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=${2:-$here/docs}
mkdir -p "$out" "$out/en"
tmp=$(mktemp -d /tmp/zentro-shot.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
shoot() { # LANG OUT
  env -u LC_ALL -u LC_MESSAGES LANG="$1" \
    QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$tmp" XDG_RUNTIME_DIR="$tmp" XDG_STATE_HOME="$tmp" \
    ZORVEX_USB_SOCKET="$tmp/no-device" \
    timeout 120 "$build/bin/zentro" --screenshot "$2"
}
shoot C.UTF-8 "$out"
shoot en_US.UTF-8 "$out/en"
echo "wrote the dialogs to $out (Chinese) and $out/en (English)"
