#!/bin/sh
# Builds zentro and runs every test: the normal build (engines, GUI offscreen,
# simulator), then the engine tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short fuzzing run.
set -e
cd "$(dirname "$0")/.."
./scripts/deps.sh
JOBS=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$JOBS"
ctest --test-dir build -j "$JOBS" --output-on-failure
# The Debian package: built, unpacked, run against edog-sim, linted.
./scripts/package_check.sh build

# Engine tests under ASan + UBSan (no GUI).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZENTRO_SANITIZE=ON \
  -DZENTRO_GUI=OFF -DZENTRO_BENCH=OFF >/dev/null
cmake --build build-asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$JOBS" --output-on-failure

# Fuzz targets, briefly (clang with libFuzzer).
if command -v clang++ >/dev/null 2>&1; then
  CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZENTRO_FUZZ=ON -DZENTRO_GUI=OFF -DZENTRO_TESTS=OFF -DZENTRO_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j "$JOBS"
  for f in build-fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    echo "fuzzing $(basename "$f") for 20 s"
    "$f" -max_total_time=20 -rss_limit_mb=2048 >/dev/null 2>&1 || { echo "$f found a crash"; exit 1; }
  done
fi
echo "all tests passed"
