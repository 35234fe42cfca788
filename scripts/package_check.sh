#!/bin/sh
# Builds the Debian package in a configured build folder and checks it:
#
#   1. as a device maker builds it (-DZENTRO_UPDATE_PACKAGE, -DZENTRO_VARIANTS,
#      -DZENTRO_PACKAGE_KEYS; here a sample update package under keys made
#      up for the run, signed with a minisign key made for it): the unpacked
#      program folder (dpkg-deb -x) holds them as qdpk.dll, qdpk.dll.minisig,
#      variants.ini (a link to the conffile /etc/zentro/variants.ini) and
#      package-keys/, its zentro-tool verifies the package and refuses a
#      changed copy, and its own edog-sim and zentro-tool, finding the keys
#      through that link, do a headless update (voice, map, software) that
#      arrives byte for byte;
#   2. as built from the sources (development keys, no update package): its
#      dependencies (SQLite, libcrypto and libsodium among them, which the
#      programs open at first use), its files (the translations among them)
#      and links, the unpacked zentro-tool --help and zentro --help, voxgen and imggen/imgdump with
#      the unpacked libraries they load, the manual pages, the desktop
#      entry (desktop-file-validate; name, generic name and comment in
#      Chinese too), the AppStream metadata (appstreamcli validate; a Chinese
#      summary) and lintian with no errors; then,
#      installed with dpkg into a private root, installing it again keeps an
#      edited keys file, and removing it leaves only that file (until purged)
#      and the qdpk.dll a shop placed in /opt/zentro.
#
# The build folder is configured back without the device maker's files, so
# BUILD/zentro_<version>_<arch>.deb is the plain package at the end.
#
#   scripts/package_check.sh [BUILD_DIR]       (default: build)
set -eu
cd "$(dirname "$0")/.."
BUILD=${1:-build}
# The programs speak Chinese in the C locale and English in other locales
# but zh_*: the checks read their texts in the language they set.
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE

. ./scripts/sim.sh

WORK=$(mktemp -d /tmp/zentro-package-check.XXXXXX)
cleanup() {
  stop_sim
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() { echo "package check: $*" >&2; exit 1; }

# Builds the package with the given cache settings, unpacks it into $1 and
# leaves its path in $DEB.
make_package() {
  root=$1
  shift
  cmake -S . -B "$BUILD" "$@" >/dev/null
  cmake --build "$BUILD" --target package >"$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log"; fail "cpack failed"; }
  DEB=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$WORK/cpack.log")
  [ -f "$DEB" ] || fail "no package in: $(cat "$WORK/cpack.log")"
  case $(basename "$DEB") in
    zentro_*_amd64.deb | zentro_*_"$(dpkg --print-architecture)".deb) ;;
    *) fail "unexpected package name $DEB" ;;
  esac
  mkdir -p "$root"
  dpkg-deb -x "$DEB" "$root"
  depends=$(dpkg-deb -f "$DEB" Depends)
  echo "== $(basename "$DEB"): $depends"
  # The libraries the programs open at first use, which no program links.
  for library in libsqlite3-0 libssl3 libsodium23; do
    case ", $depends" in
      *", $library"[\ ,:]* | *", $library" | *", ${library}t64"*) ;;
      *) fail "the package does not depend on $library" ;;
    esac
  done
}

lint() {
  echo "== lintian $(basename "$1")"
  status=0
  lintian --fail-on error "$1" >"$WORK/lintian.log" 2>&1 || status=$?
  grep -v '^running with root privileges' "$WORK/lintian.log" || true
  [ $status -eq 0 ] || fail "lintian found errors in $1"
}

# --- 1. a device maker's package --------------------------------------------
echo "== the device maker's package: a sample update package under new keys"
MAKER=$WORK/maker
mkdir -p "$MAKER"
python3 - "$MAKER" <<'EOF'
import random, string, sys
out = sys.argv[1]
r = random.SystemRandom()
alphabet = string.ascii_letters + string.digits
with open(f"{out}/variants.ini", "w") as f:
    f.write("[identities]\n")
    for v in range(1, 9):
        f.write(f"{v}={''.join(r.choice(alphabet) for _ in range(15))}\n")
    f.write("\n[handshake]\ntable=" + "".join(f"{r.randrange(256):02X}" for _ in range(256)) + "\n")
for name, size in (("voice", 40 * 1024 + 3), ("map", 72 * 1024), ("software", 24 * 1024 + 9)):
    with open(f"{out}/{name}.bin", "wb") as f:
        f.write(bytes(r.randrange(256) for _ in range(size)))
EOF
TOOL=$BUILD/bin/zentro-tool
"$TOOL" wrap --port usb --flash 2 --start 0x20000 -o "$MAKER/edogvoice.hdr" "$MAKER/voice.bin" >/dev/null
"$TOOL" wrap --port usb --flash 3 --start 0x80 -o "$MAKER/edogmap.hdr" "$MAKER/map.bin" >/dev/null
"$TOOL" wrap --port usb --flash 1 --start 0x8000 -o "$MAKER/edogsoftware.hdr" "$MAKER/software.bin" >/dev/null
"$TOOL" pack --keys "$MAKER/variants.ini" -o "$MAKER/qdpk.dll" \
  "$MAKER/edogvoice.hdr" "$MAKER/edogmap.hdr" "$MAKER/edogsoftware.hdr" >/dev/null
# The maker's package key, and the release signed with it.
mkdir -p "$MAKER/keys"
minisign -G -W -p "$MAKER/keys/maker.pub" -s "$MAKER/maker.key" >/dev/null
minisign -S -s "$MAKER/maker.key" -m "$MAKER/qdpk.dll" -t "package check release" >/dev/null

make_package "$WORK/maker-root" -DZENTRO_UPDATE_PACKAGE="$MAKER/qdpk.dll" -DZENTRO_VARIANTS="$MAKER/variants.ini" \
  -DZENTRO_PACKAGE_KEYS="$MAKER/keys"
cp "$DEB" "$WORK/maker.deb"
OPT=$WORK/maker-root/opt/zentro
cmp "$OPT/qdpk.dll" "$MAKER/qdpk.dll" || fail "qdpk.dll is not the device maker's"
cmp "$OPT/qdpk.dll.minisig" "$MAKER/qdpk.dll.minisig" || fail "qdpk.dll.minisig is not the device maker's"
cmp "$WORK/maker-root/etc/zentro/variants.ini" "$MAKER/variants.ini" || fail "variants.ini is not the device maker's"
dpkg-deb --ctrl-tarfile "$WORK/maker.deb" | tar -xO ./conffiles >"$WORK/conffiles" || fail "the package has no conffiles"
grep -qx /etc/zentro/variants.ini "$WORK/conffiles" || fail "/etc/zentro/variants.ini is not a conffile"
grep -qx /etc/zentro/zentro.conf "$WORK/conffiles" || fail "/etc/zentro/zentro.conf is not a conffile"
[ "$(readlink "$OPT/variants.ini")" = ../../etc/zentro/variants.ini ] ||
  fail "/opt/zentro/variants.ini is not a link to /etc/zentro/variants.ini"
cmp "$OPT/package-keys/maker.pub" "$MAKER/keys/maker.pub" || fail "package-keys/maker.pub is not the device maker's"

echo "== the package's signature, with the unpacked zentro-tool and its package keys"
"$OPT/zentro-tool" verify "$OPT/qdpk.dll" || fail "the device maker's package does not verify"
cp "$OPT/qdpk.dll" "$WORK/changed.dll"
cp "$OPT/qdpk.dll.minisig" "$WORK/changed.dll.minisig"
printf 'x' >>"$WORK/changed.dll"
if LANG=en_US.UTF-8 "$OPT/zentro-tool" verify "$WORK/changed.dll" >"$WORK/verify.log" 2>&1; then
  fail "a changed package verifies"
fi
grep -q "does not match the package" "$WORK/verify.log" || { cat "$WORK/verify.log"; fail "no reason for the refusal"; }

echo "== headless update with the unpacked edog-sim and zentro-tool"
STORE=$WORK/store
mkdir -p "$STORE" "$WORK/config" "$WORK/tmp" "$WORK/elsewhere"
start_sim "$OPT/edog-sim" "$WORK/sim.log" --variant D --usb-socket "$WORK/usb.sock" \
  --control "$WORK/control.sock" --store "$STORE" --no-serial || fail "edog-sim did not start"
# ZENTRO_TEST_RUN_WAITS_MS: the test hook that shortens the run's fixed waits.
# No --keys: the unpacked programs find the maker's keys through their link.
(cd "$WORK/elsewhere" &&
  ZORVEX_USB_SOCKET=$WORK/usb.sock XDG_CONFIG_HOME=$WORK/config XDG_STATE_HOME=$WORK/state TMP=$WORK/tmp \
    ZENTRO_TEST_RUN_WAITS_MS=10,20 "$OPT/zentro-tool" update --voice --map --software) >"$WORK/update.log" 2>&1 ||
  { cat "$WORK/update.log"; fail "the update failed"; }
grep -q "升级包签名已验证：package check release" "$WORK/update.log" ||
  { cat "$WORK/update.log"; fail "the update did not say what was verified"; }
k=0
for n in voice map software; do
  k=$((k + 1))
  payload=$STORE/usb-000$k.payload
  wait_stored "$STORE" "usb-000$k.payload" || { cat "$WORK/update.log"; fail "$n: nothing received"; }
  tail -c +1025 "$MAKER/edog$n.hdr" | cmp -s - "$payload" || fail "$n: received bytes differ"
  echo "   $n: $(wc -c <"$payload") bytes received, identical"
done
stop_sim
# The run is in the update history.
XDG_STATE_HOME=$WORK/state "$OPT/zentro-tool" history --csv >"$WORK/history.csv" ||
  fail "zentro-tool history failed"
grep -q '^1,.*,passed,completed,update,' "$WORK/history.csv" || { cat "$WORK/history.csv"; fail "the run is not in the history"; }
echo "   history: the run is recorded"
lint "$WORK/maker.deb"

# --- 2. the package from the sources ------------------------------------------
make_package "$WORK/root" -DZENTRO_UPDATE_PACKAGE= -DZENTRO_VARIANTS= -DZENTRO_PACKAGE_KEYS=
ROOT=$WORK/root
OPT=$ROOT/opt/zentro
for f in zentro zentro-tool setup edog-sim; do
  [ -x "$OPT/$f" ] || fail "/opt/zentro/$f missing"
done
for f in libZorvexUSB.so libVoxa100.so libzentro-pictures.so zentro_en.qm zentro_zh_CN.qm; do
  [ -f "$OPT/$f" ] || fail "/opt/zentro/$f missing"
done
[ ! -e "$OPT/qdpk.dll" ] || fail "a package without an update package holds qdpk.dll"
[ ! -e "$OPT/package-keys" ] || fail "a package without package keys holds package-keys/"
cmp "$ROOT/etc/zentro/variants.ini" resources/variants.ini || fail "variants.ini is not the development copy"
[ "$(readlink "$OPT/variants.ini")" = ../../etc/zentro/variants.ini ] ||
  fail "/opt/zentro/variants.ini is not a link to /etc/zentro/variants.ini"
for f in zentro zentro-tool; do
  [ "$(readlink "$ROOT/usr/bin/$f")" = "/opt/zentro/$f" ] || fail "/usr/bin/$f is not a link to /opt/zentro/$f"
  [ -s "$ROOT/usr/share/man/man1/$f.1.gz" ] || fail "no manual page for $f"
  zcat "$ROOT/usr/share/man/man1/$f.1.gz" | grep -q '^\.SH DESCRIPTION' || fail "$f.1 has no description"
done
zcat "$ROOT/usr/share/man/man1/zentro-tool.1.gz" | grep -q '^\.SS update' || fail "zentro-tool.1 lacks the update command"
zcat "$ROOT/usr/share/man/man1/zentro-tool.1.gz" | grep -q '^Updates a GPS speed' || fail "zentro-tool.1 is not English"
for size in 16 24 32 48 64 128 256; do
  [ -s "$ROOT/usr/share/icons/hicolor/${size}x$size/apps/zentro.png" ] || fail "no ${size}x$size icon"
done

echo "== the unpacked programs"
"$OPT/zentro-tool" --help >"$WORK/help.txt" || fail "zentro-tool --help failed"
grep -q "update" "$WORK/help.txt" || fail "zentro-tool --help lists no update command"
# Chinese from the package's own translations; English in an English locale.
head -n 1 "$WORK/help.txt" | grep -q '^用法：zentro-tool COMMAND' || fail "zentro-tool --help is not Chinese in the C locale"
head -n 1 "$WORK/help.txt"
LANG=en_US.UTF-8 "$OPT/zentro-tool" --help | head -n 1 | grep '^usage: zentro-tool COMMAND' ||
  fail "zentro-tool --help is not English in an English locale"
env -u DISPLAY -u WAYLAND_DISPLAY "$OPT/zentro" --help | head -n 1 | grep '^用法：zentro \[--help\]' ||
  fail "zentro --help is not Chinese in the C locale"
env -u DISPLAY -u WAYLAND_DISPLAY LANG=en_US.UTF-8 "$OPT/zentro" --help | head -n 1 | grep -q '^Usage: zentro \[--help\]' ||
  fail "zentro --help is not English in an English locale"
(cd "$WORK/elsewhere" && "$OPT/setup" --dry-run) | tr '\n' ' '
echo
# The voice tool finds its encoder library in the program folder.
python3 - "$WORK/elsewhere/tone.wav" <<'EOF'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
    w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i / 4))) for i in range(4000)))
EOF
"$OPT/zentro-tool" voxgen "$WORK/elsewhere/tone.wav" >"$WORK/voxgen.log" 2>&1 ||
  { cat "$WORK/voxgen.log"; fail "voxgen with the unpacked libVoxa100.so failed"; }
[ -s "$WORK/elsewhere/VOXA_DATA.HDR" ] || fail "voxgen wrote no voice image"
echo "voxgen: $(wc -c <"$WORK/elsewhere/VOXA_DATA.HDR") bytes"
# The picture commands load the unpacked libzentro-pictures.so: a PNG read
# through Qt's image reader, and written back as one by imgdump.
python3 - "$WORK/elsewhere/logo.png" <<'EOF'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
w, h = 7, 5
rows = b"".join(b"\0" + b"".join(bytes((40 * x, 50 * y, 200)) for x in range(w)) for y in range(h))
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
EOF
"$OPT/zentro-tool" imggen "$WORK/elsewhere/logo.png" >"$WORK/imggen.log" 2>&1 ||
  { cat "$WORK/imggen.log"; fail "imggen with the unpacked libzentro-pictures.so failed"; }
"$OPT/zentro-tool" imgdump "$WORK/elsewhere/Image.hdr" "$WORK/pictures" >"$WORK/imgdump.log" 2>&1 ||
  { cat "$WORK/imgdump.log"; fail "imgdump with the unpacked libzentro-pictures.so failed"; }
[ -s "$WORK/pictures/000_LOGO.png" ] || { cat "$WORK/imgdump.log"; fail "imgdump wrote no picture"; }
echo "imggen and imgdump: $(cat "$WORK/imgdump.log")"

echo "== desktop entry and AppStream metadata"
for f in "$ROOT"/usr/share/applications/*.desktop; do
  desktop-file-validate "$f" || fail "desktop-file-validate: $f"
  grep -q '^Exec=zentro$' "$f" || fail "$f does not start zentro"
  for key in 'Name' 'GenericName' 'Comment'; do
    grep -q "^$key\[zh_CN\]=" "$f" || fail "$f has no Chinese $key"
  done
done
for f in "$ROOT"/usr/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --no-net "$f" >"$WORK/appstream.log" 2>&1 || { cat "$WORK/appstream.log"; fail "appstreamcli: $f"; }
  grep -q '<summary xml:lang="zh-CN">' "$f" || fail "$f has no Chinese summary"
done
lint "$DEB"

echo "== installed with dpkg into a private root: the keys are kept, removing leaves what the shop placed"
DROOT=$WORK/dpkg-root
mkdir -p "$DROOT/var/lib/dpkg/info" "$DROOT/var/lib/dpkg/updates"
: >"$DROOT/var/lib/dpkg/status"
dpkg_root() {
  PATH=/usr/sbin:/usr/bin:/sbin:/bin dpkg --root="$DROOT" --force-depends --force-not-root "$@" \
    >>"$WORK/dpkg.log" 2>&1 || { cat "$WORK/dpkg.log"; fail "dpkg $*"; }
}
# What lies under the root besides dpkg's own database, one path a line.
left() { (cd "$DROOT" && find . -path ./var -prune -o ! -type d -print | sort | tr '\n' ' '); }
dpkg_root -i "$DEB"
# The installed programs find the keys: a package made with them is the one
# the development keys make.
"$DROOT/opt/zentro/zentro-tool" pack -o "$WORK/installed.dll" \
  "$MAKER/edogvoice.hdr" "$MAKER/edogmap.hdr" "$MAKER/edogsoftware.hdr" >/dev/null ||
  fail "the installed zentro-tool does not find its keys"
"$TOOL" pack --keys resources/variants.ini -o "$WORK/development.dll" \
  "$MAKER/edogvoice.hdr" "$MAKER/edogmap.hdr" "$MAKER/edogsoftware.hdr" >/dev/null
cmp -s "$WORK/installed.dll" "$WORK/development.dll" || fail "the installed zentro-tool used other keys"
echo "# edited by the shop" >>"$DROOT/etc/zentro/variants.ini"
dpkg_root -i "$DEB"
[ "$(tail -n 1 "$DROOT/etc/zentro/variants.ini")" = "# edited by the shop" ] ||
  fail "installing the package again replaced the edited /etc/zentro/variants.ini"
cp "$MAKER/qdpk.dll" "$DROOT/opt/zentro/qdpk.dll"
dpkg_root -r zentro
[ "$(left)" = "./etc/zentro/variants.ini ./etc/zentro/zentro.conf ./opt/zentro/qdpk.dll " ] ||
  fail "removed, it left: $(left)"
dpkg_root -P zentro
[ "$(left)" = "./opt/zentro/qdpk.dll " ] || fail "purged, it left: $(left)"
echo "   reinstalled: the edited keys kept; removed: $(left)left"
echo "package check passed: $(basename "$DEB")"
