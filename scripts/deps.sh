#!/bin/sh
# Installs the Debian packages zentro needs to build, test and run, when any
# is missing (with sudo when not root).
set -e
PKGS="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libgl-dev fonts-arphic-uming fonts-arphic-ukai fonts-wqy-microhei
clang clang-format libclang-rt-14-dev lrzsz xvfb xauth python3
dpkg-dev file help2man lintian desktop-file-utils appstream
binutils srecord
libsndfile1-dev libspandsp-dev espeak-ng sox
nlohmann-json3-dev
libsodium-dev libssl-dev minisign
libsqlite3-dev libpq-dev postgresql"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
echo "Installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
