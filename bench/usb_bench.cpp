// USB download throughput of a 64 MiB image against the raw socket path, in
// the same run, both through libZorvexUSB.so to the simulated device
// (edog-sim):
//   RawSocket    the payload bytes in 2048-byte writes to "PIPE00" with no
//                protocol (the simulator counts them in its raw sink mode);
//   UsbDownload  the USB download as the download status dialog runs it:
//                the device handshake, the 20-byte header and the payload in
//                2048-byte writes (the simulator stores the image). Loading
//                the image into memory comes first and is reported apart.
// Both report bytes/s of payload. At the end the ratio
// UsbDownload / RawSocket is printed (goal: at least 0.8), with the peak
// memory of the download (resident set high-water mark during the transfer,
// the whole image being held in memory by design).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "link/usb_access.h"
#include "link/usb_download.h"
#include "link/variants.h"
#include "platform/msgbox.h"
#include "platform/program_folder.h"
#include "sim/sim_process.h"
#include "tests/support/files.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kPayload = 64u << 20;
constexpr DWORD kChunk = 2048;

struct Env {
  sim::SimProcess sim{ZENTRO_PROGRAM_DIR};
  testsupport::TempDir dir{"zentro-usb-bench"};
  std::string image;
  bool ok = false;
  std::string error;

  Env() {
    platform::IgnoreSigpipe();
    platform::SetProgramFolder(std::string(ZENTRO_PROGRAM_DIR) + "/");
    if (!zlink::LoadAndInstallVariantKeys("", &error)) return;
    if (dir.path().empty()) {
      error = "mkdtemp failed";
      return;
    }
    testsupport::Bytes bytes(1024 + kPayload);
    bytes[0] = '$';
    bytes[1] = 1;
    bytes[2] = 3;
    testsupport::FillXorshift(bytes.data() + 1024, kPayload, 12345);
    image = testsupport::WriteFileIn(dir.path(), "image.hdr", bytes);
    if (!sim.Start({"--variant", "D"}, &error)) return;
    sim.ApplyEnvironment();
    ok = true;
  }
  ~Env() { sim.Stop(); }
  // The simulator's count of raw bytes (status), or -1.
  long long RawBytes() {
    auto st = sim.StatusEvent();
    return st ? st->Int("raw_bytes") : -1;
  }
  // Waits (at most 30 s) until the simulator has counted `expected` raw
  // bytes; true when the count is exactly that.
  bool WaitForRawBytes(long long expected) {
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (RawBytes() < expected && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return RawBytes() == expected;
  }
};

// The shared set-up, or null once the benchmark is marked skipped.
Env* ReadyEnv(benchmark::State& state) {
  static Env env;
  if (env.ok) return &env;
  state.SkipWithError(env.error.c_str());
  return nullptr;
}

double g_rawRate = 0, g_usbRate = 0, g_engineRate = 0;
long g_peakRssKiB = 0, g_baseRssKiB = 0;
double g_loadMs = 0;

long StatusKiB(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long value = -1;
  size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
      value = std::strtol(line + n + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return value;
}

// Starts a new high-water mark of the resident set (Linux: clear_refs 5).
void ResetPeakRss() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

HANDLE OpenPipe00() {
  zlink::UsbLibrary lib;
  return lib.OpenFile(zlink::kPipeOut);
}

// Runs the iterations of a benchmark into the simulator's raw sink:
// prepare() (not timed), then send() (timed), after which the device must
// have counted exactly `perIteration` more bytes (checked, not timed). Both
// return an error text, empty when all went well. Returns the payload rate
// in bytes/s (0 when no iteration ran).
double TimeIntoRawSink(benchmark::State& state, Env& env, long long perIteration,
                       const std::function<std::string()>& prepare,
                       const std::function<std::string()>& send) {
  env.sim.SetRawSink(true);
  double seconds = 0;
  for (auto _ : state) {
    std::string error = prepare();
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    long long before = env.RawBytes();
    auto t0 = Clock::now();
    error = send();
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (error.empty() && !env.WaitForRawBytes(before + perIteration))
      error = "the device did not count every byte";
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(s);
    seconds += s;
  }
  env.sim.SetRawSink(false);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayload));
  return seconds > 0 ? static_cast<double>(state.iterations() * kPayload) / seconds : 0;
}

// Both raw sink benchmarks time the host's side: from opening "PIPE00"
// until the last write has returned and the pipe is closed.
void BM_RawSocket(benchmark::State& state) {
  Env* env = ReadyEnv(state);
  if (!env) return;
  std::vector<std::uint8_t> payload(kPayload, 0x5A);
  const double rate = TimeIntoRawSink(
      state, *env, static_cast<long long>(kPayload), [] { return std::string(); },
      [&]() -> std::string {
        HANDLE pipe = OpenPipe00();
        if (pipe == INVALID_HANDLE_VALUE) return "PIPE00 did not open";
        bool ok = true;
        for (size_t off = 0; off < kPayload && ok; off += kChunk) {
          DWORD written = 0;
          ok = WriteFile(pipe, payload.data() + off, kChunk, &written) && written == kChunk;
        }
        CloseHandle(pipe);
        return ok ? "" : "the device did not count every byte";
      });
  if (rate > 0) g_rawRate = rate;
}

// The USB download as the download status dialog runs it: the image is
// loaded whole first (timed apart, reported as load_ms), then PIPE00, the
// device handshake, the 20-byte header and the payload in 2048-byte writes.
void BM_UsbDownload(benchmark::State& state) {
  Env* ready = ReadyEnv(state);
  if (!ready) return;
  Env& env = *ready;
  double seconds = 0, loadSeconds = 0;
  for (auto _ : state) {
    const size_t from = env.sim.ReadEvents().size();
    g_baseRssKiB = StatusKiB("VmRSS");
    ResetPeakRss();
    auto l0 = Clock::now();
    zlink::ImageBytes image;
    std::string error;
    if (zlink::LoadUsbImage(env.image, &image, &error) != zlink::ImageLoad::kOk) {
      state.SkipWithError(error.c_str());
      break;
    }
    auto t0 = Clock::now();
    HANDLE pipe = OpenPipe00();
    bool passed = pipe != INVALID_HANDLE_VALUE && zlink::DeviceHandshake(pipe, 3);
    zlink::UsbTransferResult result;
    if (passed) result = zlink::UsbTransfer(pipe, std::move(image), nullptr);
    auto t1 = Clock::now();
    g_peakRssKiB = std::max(g_peakRssKiB, StatusKiB("VmHWM"));
    auto stored = env.sim.WaitForEvent("image_stored", 30000, from);
    if (!passed || !result.Complete() || !stored ||
        stored->Int("bytes") != static_cast<long long>(kPayload)) {
      state.SkipWithError("the download did not go through");
      break;
    }
    double s = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(s);
    seconds += s;
    loadSeconds += std::chrono::duration<double>(t0 - l0).count();
    std::filesystem::remove(env.sim.StoredPath(stored->Str("file")));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayload));
  if (seconds > 0) g_usbRate = static_cast<double>(state.iterations() * kPayload) / seconds;
  if (state.iterations() > 0) {
    g_loadMs = loadSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["load_ms"] = g_loadMs;
  }
  state.counters["peak_rss_MiB"] = static_cast<double>(g_peakRssKiB) / 1024.0;
  state.counters["rss_before_MiB"] = static_cast<double>(g_baseRssKiB) / 1024.0;
}

// The transfer engine alone into the raw sink (no handshake: the raw sink
// takes PIPE00 data from the start, and it stores nothing): the same device
// work as RawSocket, so this shows the engine's own cost per byte.
void BM_TransferIntoRawSink(benchmark::State& state) {
  Env* env = ReadyEnv(state);
  if (!env) return;
  zlink::ImageBytes image;
  const double rate = TimeIntoRawSink(
      state, *env, static_cast<long long>(kPayload) + zlink::kUsbHeaderWriteSize,
      [&]() -> std::string {
        std::string error;
        return zlink::LoadUsbImage(env->image, &image, &error) == zlink::ImageLoad::kOk ? "" : error;
      },
      [&]() -> std::string {
        HANDLE pipe = OpenPipe00();
        zlink::UsbTransferResult result = zlink::UsbTransfer(pipe, std::move(image), nullptr);
        return result.Complete() ? "" : "the device did not count every byte";
      });
  if (rate > 0) g_engineRate = rate;
}

BENCHMARK(BM_RawSocket)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TransferIntoRawSink)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UsbDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  if (g_rawRate > 0 && g_usbRate > 0) {
    std::printf("\nUSB download %.1f MiB/s, raw socket %.1f MiB/s: ratio %.3f (goal >= 0.8)\n",
                g_usbRate / (1 << 20), g_rawRate / (1 << 20), g_usbRate / g_rawRate);
    if (g_engineRate > 0)
      std::printf("transfer engine alone into the raw sink %.1f MiB/s: ratio %.3f to the raw socket\n"
                  "(same device work; the download's device also stores the image)\n",
                  g_engineRate / (1 << 20), g_engineRate / g_rawRate);
    std::printf("loading the image beforehand: %.1f ms on average\n", g_loadMs);
    std::printf("peak resident memory during the download: %.1f MiB (%.1f MiB before it; image %zu MiB)\n",
                static_cast<double>(g_peakRssKiB) / 1024.0, static_cast<double>(g_baseRssKiB) / 1024.0,
                kPayload >> 20);
  }
  benchmark::Shutdown();
  return 0;
}
