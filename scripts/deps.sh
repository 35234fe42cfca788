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
nlohmann-json3-dev libtomlplusplus-dev
libsodium-dev libssl-dev minisign
libsqlite3-dev libpq-dev postgresql
libpng-dev imagemagick"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
echo "Installing:$missing"

# Another apt (a second set-up, the system's own upgrades) may hold the
# package manager's locks: wait for them, ZENTRO_APT_LOCK_WAIT seconds (300)
# at most in all, instead of failing at once.
lock_wait=${ZENTRO_APT_LOCK_WAIT:-300}
deadline=$(($(date +%s) + lock_wait))
left() {
  l=$((deadline - $(date +%s)))
  [ "$l" -gt 0 ] || l=0
  echo "$l"
}
# apt-get waits for the dpkg lock with DPkg::Lock::Timeout, but not for the
# lock of the package lists that `update` takes: try that again while
# another apt holds it.
said=""
while :; do
  if err=$($SUDO env LC_ALL=C apt-get -o DPkg::Lock::Timeout="$(left)" update -qq 2>&1 >/dev/null); then
    [ -z "$err" ] || printf '%s\n' "$err" >&2
    break
  fi
  if ! printf '%s\n' "$err" | grep -q "Could not get lock" || [ "$(left)" -eq 0 ]; then
    printf '%s\n' "$err" >&2
    exit 1
  fi
  [ -n "$said" ] || echo "Waiting for another package manager to finish (at most ${lock_wait} s)..."
  said=1
  sleep 2
done
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$(left)" \
  install -y -qq --no-install-recommends $missing >/dev/null
