#!/bin/sh
# The main job: builds zentro, makes a sample update package, starts the
# simulated device and updates it — in the window when a display exists,
# with `zentro-tool update --voice --map --software` otherwise — then shows
# what the device received.
#
# Environment (see docs/main-job.md):
#   ZENTRO_PACKAGE=FILE  update with this package instead of the sample one
#   ZENTRO_VARIANT=X     device variant A..H (default D)
#   ZENTRO_NO_SIM=1      no simulator: use the USB library in build/bin as it
#                        is (a real device), and the real serial port
#   ZENTRO_PORT=COMn     serial port for UART images (headless run)
#   ZENTRO_HEADLESS=1    use zentro-tool even when a display exists
#   ZENTRO_BUILD=DIR     build folder (default build)
#   ZENTRO_JOBS=N        parallel build jobs (default: all cores)
set -eu
cd "$(dirname "$0")/.."

VARIANT=${ZENTRO_VARIANT:-D}
BUILD=${ZENTRO_BUILD:-build}
BIN=$BUILD/bin

./scripts/deps.sh
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "${ZENTRO_JOBS:-$(nproc)}"

. ./scripts/sim.sh

WORK=$(mktemp -d /tmp/zentro-main-job.XXXXXX)
cleanup() {
  stop_sim
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- the update package ------------------------------------------------------
NAMES="edogvoice.hdr edogmap.hdr edogsoftware.hdr"
if [ -n "${ZENTRO_PACKAGE:-}" ]; then
  echo "== update package: $ZENTRO_PACKAGE"
  [ "$(readlink -f "$ZENTRO_PACKAGE")" = "$(readlink -f "$BIN/qdpk.dll")" ] ||
    cp "$ZENTRO_PACKAGE" "$BIN/qdpk.dll"
  SAMPLE=""
else
  echo "== making a sample update package (variant $VARIANT)"
  # Deterministic sample payloads: map 96 KiB, software 32 KiB.
  python3 - "$WORK" <<'EOF'
import random, sys
work = sys.argv[1]
for name, size, seed in (("map", 96 * 1024 + 100, 2),
                         ("software", 32 * 1024 + 7, 3)):
    r = random.Random(seed)
    with open(f"{work}/{name}.bin", "wb") as f:
        f.write(bytes(r.getrandbits(8) for _ in range(size)))
EOF
  # The voice image from recorded speech: a few spoken prompts (espeak-ng,
  # made 8 kHz mono by sox), encoded by voxgen into edogvoice.hdr and its C
  # header edogvoice.h beside them (the second prompt at 3 bits a sample).
  i=0
  for prompt in "前方有测速照相" "您已超速，请减速慢行" "前方路口有闯红灯拍照"; do
    i=$((i + 1))
    espeak-ng -v cmn -w "$WORK/spoken$i.wav" "$prompt"
    sox -D "$WORK/spoken$i.wav" -r 8000 -c 1 -b 16 "$WORK/prompt$i.wav"
  done
  "$BIN/zentro-tool" voxgen --address 20000 --flash serial --port usb --save-rate-bits \
    -o edogvoice.hdr "$WORK/prompt1.wav" "$WORK/prompt2.wav:3" "$WORK/prompt3.wav"
  "$BIN/zentro-tool" wrap --port usb --flash 3 --start 0x80 -o "$WORK/edogmap.hdr" "$WORK/map.bin"
  # The software image the way device code becomes one: the toolchain's
  # Intel HEX file (here objcopy places the sample code at 0x1000), then
  # header generation with its default option -C at offset 0x1000.
  objcopy -I binary -O ihex --change-addresses 0x1000 "$WORK/software.bin" "$WORK/edogsoftware.hex"
  "$BIN/zentro-tool" hdrgen -C --offset 0x1000 --port usb "$WORK/edogsoftware.hex"
  "$BIN/zentro-tool" pack --variant "$VARIANT" -o "$BIN/qdpk.dll" \
    "$WORK/edogvoice.hdr" "$WORK/edogmap.hdr" "$WORK/edogsoftware.hdr"
  SAMPLE=1
fi

# --- the device ----------------------------------------------------------------
STORE=$WORK/store
if [ -z "${ZENTRO_NO_SIM:-}" ]; then
  mkdir -p "$STORE"
  export ZORVEX_USB_SOCKET="$WORK/usb.sock"
  start_sim "$BIN/edog-sim" "$WORK/sim.log" --variant "$VARIANT" --usb-socket "$ZORVEX_USB_SOCKET" \
    --control "$WORK/control.sock" --store "$STORE" || exit 1
  echo "== simulated device: $(head -n 1 "$WORK/sim.log")"
else
  echo "== no simulator: using $BIN/libZorvexUSB.so and the real device"
fi

# --- the update ----------------------------------------------------------------
status=0
# The window's device variant is D (its variant buttons are hidden), so other
# variants are updated headless.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${ZENTRO_HEADLESS:-}" ] &&
   [ "$VARIANT" = D ]; then
  echo "== starting the window: tick 语音, 数据 and 软件, press 更新, close it when done"
  "$BIN/zentro" || status=$?
else
  echo "== zentro-tool update --voice --map --software"
  set -- --voice --map --software --variant "$VARIANT"
  [ -n "${ZENTRO_PORT:-}" ] && set -- "$@" --port "$ZENTRO_PORT"
  "$BIN/zentro-tool" update "$@" || status=$?
fi

# --- what the device received --------------------------------------------------
if [ -z "${ZENTRO_NO_SIM:-}" ]; then
  echo "== what the device received"
  if [ -f "$STORE/events.jsonl" ]; then
    # The simulator's event log, one line per event that matters.
    python3 - "$STORE/events.jsonl" <<'EOF'
import json, sys
for raw in open(sys.argv[1], encoding="utf-8"):
    try:
        e = json.loads(raw)
    except ValueError:
        continue
    kind = e.get("event")
    if kind == "handshake":
        print(f"   handshake {e.get('result')} (variant {e.get('variant')})")
    elif kind == "header":
        print(f"   header: port {e.get('port')}, flash {e.get('flash')}, "
              f"start {e.get('start')}, size {e.get('size')}, packets {e.get('packets')}")
    elif kind == "image_stored":
        print(f"   stored {e.get('file')}: {e.get('bytes')} bytes"
              + ("" if e.get("complete", True) else " (incomplete)"))
    elif kind in ("plug", "unplug", "uart_mode", "nak", "crc_error"):
        print("   " + kind + "".join(f" {k}={v}" for k, v in e.items()
                                     if k not in ("event", "t_ms", "time")))
EOF
  fi
  if [ -n "$SAMPLE" ]; then
    k=0
    for n in $NAMES; do
      k=$((k + 1))
      label=${n#edog}; label=${label%.hdr}
      num=$(printf '%04d' $k)
      header=$STORE/usb-$num.header payload=$STORE/usb-$num.payload
      want=$(($(wc -c <"$WORK/$n") - 1024))
      if ! wait_stored "$STORE" "usb-$num.payload"; then
        echo "$label: nothing received"; status=1; continue
      fi
      got=$(wc -c <"$payload")
      if head -c 20 "$WORK/$n" | cmp -s - "$header" &&
         tail -c +1025 "$WORK/$n" | cmp -s - "$payload"; then
        echo "$label: received $got bytes, identical"
      else
        echo "$label: received $got of $want bytes, DIFFERENT"; status=1
      fi
      if [ "$label" = software ]; then
        code=$(wc -c <"$WORK/software.bin")
        if head -c "$code" "$payload" | cmp -s - "$WORK/software.bin"; then
          echo "software: the sample code from edogsoftware.hex arrived as it was ($code bytes at 0x1000)"
        else
          echo "software: the sample code did NOT arrive as it was"; status=1
        fi
      fi
    done
  fi
fi
exit $status
