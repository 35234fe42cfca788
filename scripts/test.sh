#!/bin/sh
# Checks the sources' style (.clang-format), builds zentro and runs every
# test: the normal build (engines, GUI offscreen, simulator), then the engine
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, the threaded
# engine tests under ThreadSanitizer, then a short fuzzing run. Every build treats compiler
# warnings as errors (gcc for the first two, clang for the others).
set -e
cd "$(dirname "$0")/.."
./scripts/deps.sh
JOBS=$(nproc)
export QT_QPA_PLATFORM=offscreen

# Every C and C++ source keeps the style of .clang-format.
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror ||
  { echo "sources differ from .clang-format: run clang-format -i on the files above"; exit 1; }

# Every text of the sources has a finished translation in translations/.
python3 scripts/check_translations.py

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build -j "$JOBS"
ctest --test-dir build -j "$JOBS" --output-on-failure
# The Debian package: built, unpacked, run against edog-sim, linted.
./scripts/package_check.sh build

# Engine tests under ASan + UBSan (no GUI).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZENTRO_SANITIZE=ON \
  -DZENTRO_GUI=OFF -DZENTRO_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-asan -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$JOBS" --output-on-failure

# The tests of the engines that run threads, under ThreadSanitizer (clang,
# no GUI): the message loop, the serial port, the UART and USB downloads, the
# USB presence poll, the update run, the package signature check (which
# hashes on a thread of its own), the update history's recorder (likewise)
# and its sender to the history server, and the simulator (edog-sim is built
# with it too). Any report fails the run.
TSAN_TESTS="message_loop_test comm_test uart_download_test usb_library_test usb_link_test usb_transfer_test
update_run_test package_signature_test history_test history_server_test sim_usb_test sim_serial_test sim_process_test"
CXX=clang++ CC=clang cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTRO_TSAN=ON \
  -DZENTRO_GUI=OFF -DZENTRO_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
# shellcheck disable=SC2086
cmake --build build-tsan -j "$JOBS" --target $TSAN_TESTS
for t in $TSAN_TESTS; do
  echo "ThreadSanitizer: $t"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" timeout 900 "build-tsan/tests/$t" --gtest_brief=1 ||
    { echo "$t failed under ThreadSanitizer"; exit 1; }
done

# Fuzz targets, briefly (clang with libFuzzer).
if command -v clang++ >/dev/null 2>&1; then
  CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZENTRO_FUZZ=ON -DZENTRO_GUI=OFF -DZENTRO_TESTS=OFF -DZENTRO_BENCH=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
  cmake --build build-fuzz -j "$JOBS"
  for f in build-fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    echo "fuzzing $(basename "$f") for 20 s"
    "$f" -max_total_time=20 -rss_limit_mb=2048 >/dev/null 2>&1 || { echo "$f found a crash"; exit 1; }
  done
fi
echo "all tests passed"
